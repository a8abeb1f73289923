// The protocol's names (Classes/network/cProtocol.h) as the tests write them.
#pragma once

#include "network/cProtocol.h"

namespace cmd = wire::cmd;
namespace key = wire::key;
namespace status = wire::status;
