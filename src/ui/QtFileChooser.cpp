/*
 * Asks the user for a file through QFileDialog and hands back its path as bytes in a std::string.
 * Both choosers set up a dialog and end in chosen_path(), which runs it; an empty string means
 * that nothing was chosen. qt_name_filters() supplies the database dialog's filters.
 */
#include "ui/QtFileChooser.h"

#include "store/DatabaseFiles.h"

#include <QFile>
#include <QFileDialog>

// Walks the parts two at a time: "Text|*.txt;*.csv|" gives the one filter "Text (*.txt *.csv)", as
// Qt separates patterns by spaces.
QStringList qt_name_filters(const QString& pipe_filter) {
    QStringList filters;
    const QStringList parts = pipe_filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        // The closing "||" leaves a pair of empty parts, which ends the list instead of adding a
        // blank filter.
        if (description.isEmpty() && patterns.isEmpty())
            break;
        if (description.endsWith(QLatin1Char(')')) && description.contains(QLatin1Char('(')))
            filters << description;
        else
            filters << description + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters;
}

std::unique_ptr<QFileDialog> QtFileChooser::make_dialog(QWidget* owner, Mode mode) {
    auto dialog = std::make_unique<QFileDialog>(owner);
    dialog->setNameFilters(qt_name_filters(QString::fromUtf8(kDatabaseFileFilter)));
    dialog->setDefaultSuffix(QString());
    if (mode == Mode::Save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    return dialog;
}

namespace {
std::string chosen_path(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return single_root_separator(QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString());
}
} // namespace

std::string QtFileChooser::choose_database_file(Mode mode) {
    // The temporary dialog lives until the whole expression ends, so it outlasts its exec().
    return chosen_path(*make_dialog(m_owner.data(), mode));
}

std::string QtFileChooser::choose_calendar_file() {
    QFileDialog dialog(m_owner.data());
    // Authorities publish holidays under .ics; some downloads arrive without the extension.
    dialog.setNameFilters({QStringLiteral("iCalendar (*.ics)"), QStringLiteral("All files (*)")});
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return chosen_path(dialog);
}
