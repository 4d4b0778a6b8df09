#pragma once

#include "http_server.h"

using HttpsServer = devserver::HttpServer;
