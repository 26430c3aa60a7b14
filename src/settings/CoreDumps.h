#pragma once
// Keeps the schedule database's password out of core dumps. The password lives in this process's
// memory while the database is open (in the settings, in the connection, and in SQLCipher's own
// key schedule), so a core file would hold it in the clear. Programs that open the database call
// this first thing in main, as password managers do.
// Threading: call once, before other threads start.

// Sets the core file size limit to 0 and marks the process not dumpable (which also keeps other
// processes of the same user from attaching to it). False when either could not be set.
bool disable_core_dumps();
