#pragma once
// A programme's name and the file name it is kept under in programmes/. A name is what a person
// chose; the file name is derived from it so that no name can reach outside the directory, hide a
// file or collide with the copies the store writes there. Pure functions; safe from any thread.

#include <optional>
#include <string>

inline constexpr const char* kProgrammesDirName = "programmes";
inline constexpr const char* kProgrammeFileExtension = ".mdb";
// Names are counted in characters; 60 four-byte characters still fit a file name.
inline constexpr std::size_t kMaxProgrammeNameLength = 60;

// Why the text cannot name a programme, or empty text when it can: it must be UTF-8, 1 to 60
// printable characters (no control character: no NUL, tab or line end), without '/', without
// "..", and neither begin nor end with a space.
std::string programme_name_problem(const std::string& name);

// The file name (no directory) of a valid name: the name with '%' written %25 and a leading '.'
// written %2E, plus ".mdb".
std::string programme_file_name(const std::string& name);

// The name a file in programmes/ holds, or nothing when the file name was not derived from a
// valid name (a temporary copy, a file put there by hand).
std::optional<std::string> programme_name_of_file(const std::string& file_name);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool is_utf8_text(const std::string& bytes);

// Whether two names are the same programme's: names differ by more than letter case.
bool same_programme_name(const std::string& a, const std::string& b);
