/*
 * Runs the command-line program as a child process and reads back what it left in a schedule
 * database. Both cli() methods put "--db PATH" before the command and end in run_program, which
 * blocks until the child has ended and returns its code and output. snapshot() and exec() go past
 * the program and open the file themselves. A helper that cannot do its work calls qFatal, which
 * ends the whole test run rather than one test.
 */
#include "CliRun.h"

#include "store/ScheduleDatabase.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>

#include <sqlite3.h>

Run run_program(const QString& program, const QStringList& args, const QByteArray& input) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000))
        qFatal("cannot start %s", qPrintable(program));
    if (!input.isEmpty())
        p.write(input);
    // The child sees end of input only once this channel is closed; a command reading from "-"
    // would otherwise wait until the timeout below. Pending input is still written first.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        qFatal("%s did not finish", qPrintable(program));
    Run r;
    // exitCode() means nothing after a crash, so -1 keeps a crash apart from the codes the tests
    // expect.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

ProgramDir::ProgramDir(const QStringList& devices) {
    m_program = m_dir.path() + "/vestomark-cli";
    if (!QFile::copy(VESTOMARK_CLI, m_program))
        qFatal("cannot copy the program");
    QFile ini(m_dir.path() + "/vestomark.ini");
    if (!ini.open(QIODevice::WriteOnly))
        qFatal("cannot write vestomark.ini");
    QByteArray text = "[database]\npassword=" + QByteArray(kTestPassword) + "\n[ports]\n";
    // The list position gives the port number: devices[0] becomes COM1, devices[1] COM2.
    for (int i = 0; i < devices.size(); ++i)
        text += "COM" + QByteArray::number(i + 1) + "=" + devices[i].toUtf8() + "\n";
    ini.write(text);
}

QStringList ProgramDir::arguments(const Schedule& s, QStringList args) const {
    // Prepended in reverse, so {"ports"} becomes {"--db", path, "ports"}.
    args.prepend(qs(s.path()));
    args.prepend("--db");
    return args;
}

Run ProgramDir::cli(const Schedule& s, QStringList args) const {
    return run_program(m_program, arguments(s, std::move(args)));
}

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

QStringList lines(const QString& text) {
    // "a\nb\n" splits into "a", "b" and an empty piece, which is dropped. Empty text gives an
    // empty list, and blank lines further up stay.
    QStringList l = text.split('\n');
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

Run Schedule::cli(QStringList args, const QByteArray& input) const {
    args.prepend(qs(path()));
    args.prepend("--db");
    return run_program(VESTOMARK_CLI, args, input);
}

QString Schedule::ok(const QStringList& args) const {
    const Run r = cli(args);
    if (r.code != 0)
        qFatal("vestomark-cli %s: exit %d: %s", qPrintable(args.join(' ')), r.code, qPrintable(r.err));
    return r.out;
}

std::string Schedule::snapshot() const {
    ScheduleDatabase db(kTestPassword);
    db.connect(path());
    std::string out;
    for (const char* table :
         {"SendMessageTable", "PreSendTable", "ZoneStateTable", "MediaTable", "modeTable", "MusicTable"}) {
        sqlite3_stmt* st = nullptr;
        // The rowid is part of the text, so a row deleted and stored again under another rowid
        // counts as a change.
        const std::string q = std::string("SELECT rowid, * FROM ") + table + " ORDER BY rowid";
        if (sqlite3_prepare_v2(db.handle(), q.c_str(), -1, &st, nullptr) != SQLITE_OK)
            qFatal("SQL rejected: %s", q.c_str());
        while (sqlite3_step(st) == SQLITE_ROW) {
            out += table;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                // A NULL is written out as a word to keep it distinct from an empty text.
                out += std::string("|") + (t ? t : "<null>");
            }
            out += "\n";
        }
        sqlite3_finalize(st);
    }
    return out;
}

QByteArray Schedule::file_hash() const {
    QFile f(qs(path()));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", path().c_str());
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

void Schedule::exec(const std::string& statement) const {
    ScheduleDatabase db(kTestPassword);
    db.connect(path());
    if (sqlite3_exec(db.handle(), statement.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("SQL failed: %s", statement.c_str());
}

QStringList task_lines(const Schedule& s, const QString& day) {
    QStringList l = lines(s.ok({"tasks", day}));
    // Callers compare whole tab-separated rows, so a changed column set stops here instead of
    // showing up as many wrong rows.
    if (l.isEmpty() || l.first() != "ID\tTIME\tMEDIA\tMODE\tTRACK\tREMARK\tZONES")
        qFatal("tasks printed no heading");
    l.removeFirst();
    return l;
}
