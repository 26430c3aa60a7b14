/*
 * Carries values between the schedule editor's types and Qt widgets. The mirror functions compare
 * first and write contents only where they differ; for lists the comparison is against shown, a
 * copy held by the caller that must describe the same widget from call to call. hold_to_length
 * measures its limit with character_count, so both take a surrogate pair as one character.
 */
#include "ui/ControlValues.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTextCursor>
#include <QTimeEdit>

#include <algorithm>

QTime to_qtime(const TimeValue& t) {
    return QTime(t.hour, t.minute, t.second);
}

// An invalid QTime gives -1 in each field.
TimeValue to_time_value(const QTime& t) {
    return TimeValue{t.hour(), t.minute(), t.second()};
}

QString to_qstring(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

qsizetype character_count(const QString& text) {
    qsizetype n = 0;
    // A pair advances i twice but n once: a letter followed by one emoji has size 3 and counts 2.
    // A lone surrogate counts as one.
    for (qsizetype i = 0; i < text.size(); ++i, ++n)
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    return n;
}

void hold_to_length(QPlainTextEdit* edit, qsizetype limit) {
    const QString text = edit->toPlainText();
    qsizetype excess = character_count(text) - limit;
    if (excess <= 0)
        return;
    QTextCursor cursor = edit->textCursor();
    const int end = cursor.position();
    int start = end;
    // Steps back from the cursor one character at a time, a pair as a whole so that no half is
    // left. With a limit of 5, 8 plain characters and the cursor at 6, positions 3 to 6 are
    // removed.
    for (; excess > 0 && start > 0; --excess) {
        --start;
        if (start > 0 && text[start].isLowSurrogate() && text[start - 1].isHighSurrogate())
            --start;
    }
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    // Without the blocker the removal would emit textChanged and could run a handler that calls
    // this function again.
    const QSignalBlocker blocker(edit);
    cursor.removeSelectedText();
    edit->setTextCursor(cursor);
}

void mirror_time(QTimeEdit* picker, const TimeValue& t) {
    const QTime time = to_qtime(t);
    if (picker->time() != time)
        picker->setTime(time);
}

void mirror_choice(QComboBox* box, const ChoiceList& list, std::vector<std::string>& shown) {
    // The count is compared as well, so a box emptied elsewhere is filled again although shown
    // still matches.
    if (shown != list.entries || box->count() != static_cast<int>(list.entries.size())) {
        box->clear();
        for (const auto& entry : list.entries)
            box->addItem(to_qstring(entry));
        shown = list.entries;
    }
    // Compared after the refill, because clearing and adding items moves the current index by
    // itself.
    if (box->currentIndex() != list.selected)
        box->setCurrentIndex(list.selected);
    box->setEnabled(list.enabled);
}

namespace {
// For example, shown A B C and rows A X B C first differ at 1: one blank row goes in there, in the
// table and in shown, so B and C line up again and only X is written.
template <class Row>
void mirror_table_rows(QTableWidget* list, const std::vector<Row>& rows, std::vector<Row>& shown) {
    const int columns = std::min(list->columnCount(), static_cast<int>(Row().size()));
    // The rows before the first difference stay as they are; the count changes there.
    const auto first = static_cast<std::size_t>(
        std::mismatch(shown.begin(), shown.end(), rows.begin(), rows.end()).first - shown.begin());
    const auto at = static_cast<int>(first);
    const int row_count_before = list->rowCount();
    std::size_t fresh_end = first; // rows [first, fresh_end) are inserted here and have no items yet
    if (rows.size() > shown.size()) {
        const std::size_t added = rows.size() - shown.size();
        for (std::size_t i = 0; i < added; ++i)
            list->insertRow(at);
        shown.insert(shown.begin() + static_cast<std::ptrdiff_t>(first), added, Row());
        fresh_end = first + added;
    } else if (rows.size() < shown.size()) {
        // first is at most rows.size(), so first + removed stays within shown.
        const std::size_t removed = shown.size() - rows.size();
        for (std::size_t i = 0; i < removed; ++i)
            list->removeRow(at);
        shown.erase(shown.begin() + static_cast<std::ptrdiff_t>(first),
                    shown.begin() + static_cast<std::ptrdiff_t>(first + removed));
    }
    // A new row count lays the view out again and redraws it whole, from a timer; done now, that
    // redraw and the changed cells below are painted together, once instead of twice.
    if (list->rowCount() != row_count_before)
        list->doItemsLayout();
    for (std::size_t r = first; r < rows.size(); ++r)
        for (int c = 0; c < columns; ++c) {
            const std::string& text = rows[r][static_cast<std::size_t>(c)];
            QTableWidgetItem* item = list->item(static_cast<int>(r), c);
            if (r < fresh_end || !item)
                list->setItem(static_cast<int>(r), c, new QTableWidgetItem(to_qstring(text)));
            else if (shown[r][static_cast<std::size_t>(c)] != text)
                item->setText(to_qstring(text));
        }
    shown = rows;
}
} // namespace

void mirror_rows(QTableWidget* list, const std::vector<TaskRow>& rows, std::vector<TaskRow>& shown) {
    mirror_table_rows(list, rows, shown);
}

void mirror_rows(QTableWidget* list, const std::vector<ListedRow>& rows, std::vector<ListedRow>& shown) {
    mirror_table_rows(list, rows, shown);
}
