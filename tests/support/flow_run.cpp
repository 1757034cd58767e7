#include "support/flow_run.h"
