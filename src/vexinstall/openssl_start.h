// OpenSSL without any configuration file.
#pragma once

namespace vex::vexinstall {

// Starts OpenSSL without reading a configuration file. A configuration can load a module, and
// OpenSSL looks for one in a folder compiled in at build time (on Windows a path that someone
// other than an administrator may be able to create) or named by OPENSSL_CONF. Call before any
// other use of OpenSSL or libcurl; later calls change nothing. False when OpenSSL could not start.
bool startOpenSslWithoutConfiguration();

} // namespace vex::vexinstall
