#pragma once
// The programmes page of the calendar dialog: the library's programmes with their files, the one
// the window edits marked; NEW (empty, or a copy of the programme chosen under FROM), RENAME and
// DELETE of the selected programme, and EDIT IN WINDOW, which switches the main window to it.
// A refused operation shows why and changes nothing.
// Threading: interface thread only.

#include "services/Services.h"

#include <QWidget>

class EditedProgramme;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class ProgrammesPage : public QWidget {
    Q_OBJECT
public:
    ProgrammesPage(EditedProgramme& edited, MessageService& messages, QWidget* parent = nullptr);

    struct Controls {
        QTableWidget* list = nullptr; // NAME, FILE; the edited programme in bold
        QLineEdit* name = nullptr;    // the name NEW and RENAME give
        QComboBox* from = nullptr;    // "(empty)", then every programme
        QPushButton* create = nullptr;
        QPushButton* rename = nullptr;
        QPushButton* remove = nullptr;
        QPushButton* edit = nullptr; // EDIT IN WINDOW
        QLabel* edited = nullptr;    // which programme the window edits
    };
    const Controls& controls() const { return m_c; }

    // The list read again from the library; the selection kept by name where it can be.
    void refresh();
    // The programme selected in the list, or an empty text.
    std::string selected_name() const;
    void select_name(const std::string& name);

    void on_create();
    void on_rename();
    void on_remove();
    void on_edit();

Q_SIGNALS:
    // The library changed (a programme made, renamed or deleted, or the window switched).
    void library_changed();

private:
    // Runs a change of the library; a refusal is shown. Returns whether it ran through.
    bool attempt(const std::function<void()>& change);

    EditedProgramme& m_edited;
    MessageService& m_messages;
    Controls m_c;
};

// The text shown for a refused programme operation: OPEN's own message for a file that fails
// OPEN's check, the library's sentence for everything else.
std::string refusal_text(const std::exception& error);
