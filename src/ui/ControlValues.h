#pragma once
// Values between the schedule editor and the main window's controls: times, texts, the remark's
// length limit, and a choice list shown in a drop-down list.
// Threading: interface thread only.

#include "schedule/ScheduleEditor.h"

#include <QString>
#include <QTime>

#include <array>
#include <string>
#include <vector>

class QComboBox;
class QPlainTextEdit;
class QTableWidget;
class QTimeEdit;

QTime to_qtime(const TimeValue& t);
TimeValue to_time_value(const QTime& t);
QString to_qstring(const std::string& s);

// Characters (Unicode code points) of a text: a surrogate pair is one.
qsizetype character_count(const QString& text);

// A maximum length for a multi-line edit, kept as a one-line edit keeps its own: what an edit puts
// beyond it is dropped from the end of what was just typed or pasted (the text before the cursor).
void hold_to_length(QPlainTextEdit* edit, qsizetype limit);

// The picker set to t, unless it already shows it.
void mirror_time(QTimeEdit* picker, const TimeValue& t);
// The box filled with the list's entries (only when they differ from `shown`, the entries it was
// last filled with, which it then records), the selection and the enabled state set.
void mirror_choice(QComboBox* box, const ChoiceList& list, std::vector<std::string>& shown);
// The list's cells brought from `shown` (what it shows now) to `rows`, which it then records: rows
// inserted or removed where the two first differ, then only the cells whose text changed. The view
// repaints just those cells that are in sight, so an edit on a full day redraws what it moved.
void mirror_rows(QTableWidget* list, const std::vector<TaskRow>& rows, std::vector<TaskRow>& shown);
// A task list row as the window shows it: the editor's row (its track beside the track's name)
// and the task's ZONES last.
using ListedRow = std::array<std::string, 7>;
void mirror_rows(QTableWidget* list, const std::vector<ListedRow>& rows, std::vector<ListedRow>& shown);
