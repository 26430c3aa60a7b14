#pragma once
// Keeps what the programs make readable by the user alone. The program directory holds the
// database password (vestomark.ini), the schedule, the upload record and the copies SAVE makes;
// under the usual umask of 022 every user of a shared PC could read them. With the umask at 077
// every file made from then on is 0600 and every directory 0700, whoever makes it (this code,
// SQLite's log files, Qt); files that exist keep their permissions. Programs call this first
// thing in main, beside disable_core_dumps(); the window's start-up calls it too, for windows
// started without that main.
// Threading: the umask belongs to the process; call it before other threads make files.
void keep_new_files_private();
