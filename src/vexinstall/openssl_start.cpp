#include "vexinstall/openssl_start.h"

#include <openssl/crypto.h>

namespace vex::vexinstall {

bool startOpenSslWithoutConfiguration()
{
    // The first initialisation decides, once for the process: libcurl's own, later, asks for the
    // configuration in vain.
    return OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) == 1;
}

} // namespace vex::vexinstall
