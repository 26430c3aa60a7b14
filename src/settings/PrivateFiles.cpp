/*
 * Strips group and other permissions from files the process creates.
 */
#include "settings/PrivateFiles.h"

#include <sys/stat.h>

void keep_new_files_private() {
    ::umask(077);
}
