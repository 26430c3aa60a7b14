#pragma once
// vestomark-cli run as a program on schedule databases of the test's own: its exit code and
// output, and what a command left in the file.

#include "TestDb.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

struct Run {
    int code = -1; // -1 when the program did not end normally (a crash, an abort)
    QString out;
    QString err;
};

Run run_program(const QString& program, const QStringList& args, const QByteArray& input = {});

QString qs(const std::string& s);

// The lines of a text, without the empty one after its last line feed.
QStringList lines(const QString& text);

// A schedule database of its own, edited through the command line.
class Schedule {
public:
    const std::string& path() const { return m_db.path(); }

    Run cli(QStringList args, const QByteArray& input = {}) const;
    // Runs a command that must succeed and returns its standard output.
    QString ok(const QStringList& args) const;
    // Every row of every table, so that a refused command can be shown to have changed nothing.
    std::string snapshot() const;
    // SHA-256 of the file's bytes: a refused command must not even rewrite what it read.
    QByteArray file_hash() const;
    void exec(const std::string& statement) const;

private:
    TestDb m_db;
};

// A program directory of its own: the program beside a vestomark.ini naming the devices of COM1,
// COM2 and so on, in that order.
class ProgramDir {
public:
    explicit ProgramDir(const QString& com1_device) : ProgramDir(QStringList{com1_device}) {}
    explicit ProgramDir(const QStringList& devices);
    Run cli(const Schedule& s, QStringList args) const;
    // The arguments that run a command on the schedule through this directory's program.
    QStringList arguments(const Schedule& s, QStringList args) const;
    const QString& program() const { return m_program; }
    QString path(const QString& name) const { return m_dir.path() + "/" + name; }

private:
    QTemporaryDir m_dir;
    QString m_program;
};

// The task list's rows of `tasks DAY` without the heading line.
QStringList task_lines(const Schedule& s, const QString& day);
