#include "ui/ControlValues.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTimeEdit>

QTime to_qtime(const TimeValue& t) {
    return QTime(t.hour, t.minute, t.second);
}

TimeValue to_time_value(const QTime& t) {
    return TimeValue{t.hour(), t.minute(), t.second()};
}

QString to_qstring(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

qsizetype character_count(const QString& text) {
    qsizetype n = 0;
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
    for (; excess > 0 && start > 0; --excess) {
        --start;
        if (start > 0 && text[start].isLowSurrogate() && text[start - 1].isHighSurrogate())
            --start;
    }
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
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
    if (shown != list.entries || box->count() != static_cast<int>(list.entries.size())) {
        box->clear();
        for (const auto& entry : list.entries)
            box->addItem(to_qstring(entry));
        shown = list.entries;
    }
    if (box->currentIndex() != list.selected)
        box->setCurrentIndex(list.selected);
    box->setEnabled(list.enabled);
}
