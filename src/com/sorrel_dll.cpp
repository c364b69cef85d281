// Sorrel.dll: the WebUtls class ("Sorrel.WebUtls"), apartment threading model.

#include "com/inproc_server.h"
#include "webutls/web_utls.h"

namespace sorrel::com {

const InprocServer& ThisServer() {
  static const InprocServer server{&WebUtlsInterface, &RegisterWebUtls, L"Apartment"};
  return server;
}

}  // namespace sorrel::com
