// The network failures the user meets most, told in French: libcurl's own texts are English.
#pragma once

#include "vexinstall/transfer_failure.h"

#include <QString>

#include <curl/curl.h>

namespace vex::vexinstall {

// The text of a failed transfer: our own French sentence for the common failures (connection
// refused, host not found, time-out, log-in refused, certificate refused, no TLS, transfer
// cut), libcurl's text for the rare others; `serverReply`, when given, in parentheses (inside
// the phrase's own, when it has one). It follows " : ", so it starts in lower case.
QString texteErreurReseau(CURLcode code, const QString& serverReply = {});

// The failure comes with a reply of the server worth showing (an FTP answer, say), rather than
// a detail of libcurl's own.
bool erreurAvecReponseServeur(CURLcode code);

// The kind of a failed run: the server's refusal of a file, or the network (anything else a
// later attempt may get through). A failed write of our own is the caller's to tell.
EchecTransfert genreEchec(CURLcode code);

} // namespace vex::vexinstall
