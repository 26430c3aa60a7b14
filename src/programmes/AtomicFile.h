#pragma once
// Small files written whole: the calendar and the working schedule's display name.
// Threading: safe from any thread.

#include <string>

// The directory part of a path ("." when it has none).
std::string parent_directory(const std::string& path);

// Writes content to a temporary file in path's directory, syncs it, renames it over path and
// syncs the directory; a symbolic link at path is followed, so its target is replaced. Throws
// ProgrammeError (FileFailed); path is unchanged then.
void write_file_atomically(const std::string& path, const std::string& content);

// The whole file into content; false when there is no file. Throws ProgrammeError (FileFailed)
// when one exists and cannot be read, or is larger than max_bytes.
bool read_whole_file(const std::string& path, std::string& content, std::size_t max_bytes = 16 * 1024 * 1024);
