// The backend call components the wallet screens start their requests with.
#pragma once

#include "game/backend/backend_services.h"
