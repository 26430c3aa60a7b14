/*
 * Defines the logging categories; debug and info messages stay off until rules enable them.
 */
#include "settings/LogCategories.h"

Q_LOGGING_CATEGORY(log_link, "vestomark.link", QtWarningMsg)
Q_LOGGING_CATEGORY(log_upload, "vestomark.upload", QtWarningMsg)
Q_LOGGING_CATEGORY(log_store, "vestomark.store", QtWarningMsg)
Q_LOGGING_CATEGORY(log_due, "vestomark.due", QtWarningMsg)
