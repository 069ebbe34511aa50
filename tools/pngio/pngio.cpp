#include "pngio.h"
