#include "support/board_picture.h"
