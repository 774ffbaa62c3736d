// The bottom layer reaching up to the database.
#include "database/change.h"
#include "platform/app_error.h"
