#pragma once
// The program's skin: corona.smf in the program directory, a Qt style sheet that gives every
// window one look. No file, or a file that is not style sheet text: the native look, silently.
// The images the skin draws with (the check box ticks) are built into the program and named
// :/skin/<name> in the sheet, so they are found whatever the working directory.
// Threading: interface thread only.

#include <QString>

#include <optional>
#include <string>

class QApplication;

inline constexpr const char* kSkinFileName = "corona.smf";

// The style sheet text of a skin file, or nothing when it is missing, unreadable or not text.
std::optional<QString> read_skin(const std::string& path);

// Applies <program_dir>/corona.smf to the application; true when a skin was applied.
bool apply_skin(QApplication& app, const std::string& program_dir);
