/*
 * Fetches a package from the vendor FTP server through libcurl, in stages on one handle: a login
 * check, a SIZE and MDTM probe, the body into a PackageFile, then the ".sig" file, which
 * PackageFile::complete checks against the public key. Retrieval receives the body and SmallSink
 * everything else. A partial file is continued only when the server's size and time still match
 * its description. A missing file counts as "not yet available" or as a failure, depending on the
 * announced date.
 */
#include "vexinstall/ftp_download.h"

#include "common/window_contract.h"
#include "vexinstall/curl_transfer.h"
#include "vexinstall/network_errors.h"
#include "vexinstall/package_file.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace vex::vexinstall {

namespace {

const QString kDossierDistant = u"vex/sv/"_s;

// Returning less than size * count would make libcurl abort the transfer.
size_t ignoreHeader(char*, size_t size, size_t count, void*)
{
    return size * count;
}

// The package's bytes: into its file, and onto the page now and then.
struct Retrieval {
    PackageFile* file = nullptr;
    PageProgress* page = nullptr;
    // Bytes the file already held when the transfer began; the page counts from there.
    std::int64_t offset = 0;
    std::int64_t received = 0;
    std::int64_t tailleKo = 0;
    // Tells a disk failure apart from the error code that the refusal then causes.
    bool writeFailed = false;
    QElapsedTimer sinceShown;

    // Resuming at 3145728 bytes with 1048576 received sets the bar to 4194304 and the label to
    // 4096 ko.
    void show()
    {
        sinceShown.start();
        const std::int64_t count = offset + received;
        page->position(count);
        page->texte(texteProgressionFtp(count, tailleKo));
    }

    static size_t onBody(char* data, size_t size, size_t count, void* self)
    {
        auto* retrieval = static_cast<Retrieval*>(self);
        const auto bytes = static_cast<std::int64_t>(size * count);
        if (!retrieval->file->write(data, bytes)) {
            retrieval->writeFailed = true;
            return 0;
        }
        retrieval->received += bytes;
        // Allows at most one update per 40 ms; the first chunk shows at once because the timer
        // starts invalid.
        if (!retrieval->sinceShown.isValid() || retrieval->sinceShown.elapsed() >= 40)
            retrieval->show();
        return size * count;
    }
};

// Refuses anything past 4096 bytes. It serves the probes, which expect no body, and the signature.
struct SmallSink {
    QByteArray bytes;
    static size_t onBody(char* data, size_t size, size_t count, void* self)
    {
        auto* sink = static_cast<SmallSink*>(self);
        if (sink->bytes.size() + static_cast<qsizetype>(size * count) > 4096)
            return 0; // a signature is 64 bytes
        sink->bytes.append(data, static_cast<qsizetype>(size * count));
        return size * count;
    }
};

} // namespace

// Counts whole kilobytes by integer division, so 1535 bytes show as 1 ko.
QString texteProgressionFtp(std::int64_t octets, std::int64_t tailleKo)
{
    return u"Téléchargement en cours - "_s + QString::number(octets / 1024) + u" ko / "_s
        + QString::number(tailleKo) + u" ko"_s;
}

QDate lireDateCourte(const QString& text)
{
    // The workstation's format, unless the program chose another.
    const QLocale locale;
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QDate date = locale.toDate(text.trimmed(), format);
    // A two-digit year reads as 19xx: the vendor's dates are of this century.
    if (date.isValid() && !format.contains(u"yyyy"_s) && date.year() < 1950)
        date = date.addYears(100);
    return date;
}

// echouer sets the kind and the message and returns FtpEchec; only the login check, the
// not-yet-published case and success return other codes.
int TelechargerFTP(const Settings& settings, const DemandeFtp& demande, QString& message,
    std::int64_t& Taille, WindowContract& window, PageProgress& page)
{
    auto echouer = [&demande, &message](EchecTransfert genre, const QString& texte) {
        if (demande.echec)
            *demande.echec = genre;
        message = texte;
        return FtpEchec;
    };
    if (demande.echec)
        *demande.echec = EchecTransfert::Aucun;
    if (settings.signingPublicKey.isEmpty())
        return echouer(EchecTransfert::Signature, QString::fromUtf16(kCleSignatureAbsente));
    page.position(0);
    const std::function<void()> tick = [&window] { window.tick(); };
    const std::function<bool()> cancelled = [&window] { return window.cancelled(); };
    try {
        CurlTransfer ftp;
        CURL* easy = ftp.handle();
        // A first run with no file and no body only logs in, so a server that cannot be reached or
        // logged into gives FtpConnexionImpossible before anything else.
        ftp.configureFtp(QString(), settings);
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        // Without a callback of its own libcurl writes made-up headers as the body.
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &ignoreHeader);
        SmallSink nothing;
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &SmallSink::onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &nothing);
        CURLcode code = ftp.run(tick, cancelled);
        if (code != CURLE_OK) {
            if (demande.echec)
                *demande.echec = EchecTransfert::Reseau;
            message = u"Connexion FTP impossible : "_s + ftp.errorText(code);
            return FtpConnexionImpossible;
        }
        // A data transfer, in active mode when passive mode found no way through.
        auto transferer = [&] {
            CURLcode result = ftp.run(tick, cancelled);
            if (ftp.passiveFailed(result)) {
                ftp.useActiveMode();
                result = ftp.run(tick, cancelled);
            }
            return result;
        };

        // SIZE: no 213 answer leaves the size unknown. MDTM (the server's modification time)
        // tells a partial file of this very file from one of an earlier build of the same size.
        ftp.setUrl(kDossierDistant + demande.fichier);
        // The modification time is asked for during this probe only.
        curl_easy_setopt(easy, CURLOPT_FILETIME, 1L);
        code = ftp.run(tick, cancelled);
        curl_easy_setopt(easy, CURLOPT_FILETIME, 0L);
        curl_off_t size = -1;
        curl_off_t modified = -1;
        if (code == CURLE_OK) {
            curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
            curl_easy_getinfo(easy, CURLINFO_FILETIME_T, &modified);
        } else if (code != CURLE_REMOTE_FILE_NOT_FOUND && code != CURLE_FTP_COULDNT_RETR_FILE) {
            // A missing file only leaves the size unknown (not published yet).
            return echouer(
                genreEchec(code), u"Téléchargement FTP impossible : "_s + ftp.errorText(code));
        }
        // An unknown or zero size becomes 1024 bytes, which is 1 ko after the division below; that
        // fails Taille > 1 and reaches the not-published branch, as any file under 2048 bytes
        // does. 10000000 bytes give 9765 ko.
        Taille = size <= 0 ? 1024 : size;
        const std::int64_t octets = Taille;

        if (QFileInfo::exists(demande.fichierLocal))
            QFile::remove(demande.fichierLocal);
        // The maximum is set in bytes, before Taille turns into kilobytes.
        page.maximum(Taille);
        Taille /= 1024;

        if (Taille > 1) {
            PackageFile file(demande.fichierLocal, settings, demande.controles);
            file.prepare();
            // What an interrupted FTP attempt left continues when the server's file still has
            // its size and modification time; without a time from the server nothing is
            // continued.
            const QString ftpTime = modified >= 0 ? QString::number(modified) : QString();
            // E.g. 4000000 of 10000000 bytes left with time T resume at 4000000 when the server
            // still reports 10000000 and T; any other size or time does not resume.
            const bool resume = file.present() > 0 && file.description().total == octets
                && file.present() < octets && !ftpTime.isEmpty()
                && file.description().ftpTime == ftpTime;
            PartialDescription description;
            description.total = octets;
            description.ftpTime = ftpTime;
            // A resumed part keeps the HTTP validator recorded with it; a fresh start leaves it
            // empty.
            if (resume)
                description.httpValidator = file.description().httpValidator;
            if (!file.begin(resume, description))
                return echouer(EchecTransfert::Ecriture, file.errorText());
            Retrieval retrieval;
            retrieval.file = &file;
            retrieval.page = &page;
            retrieval.offset = file.present();
            retrieval.tailleKo = Taille;
            curl_easy_setopt(easy, CURLOPT_NOBODY, 0L);
            // The server starts at the first byte the file does not hold, which is the same count
            // the page starts from.
            curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, curl_off_t { retrieval.offset });
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Retrieval::onBody);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &retrieval);
            // Large blocks: fewer writes and digest calls per gigabyte.
            curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 512L * 1024L);
            code = transferer();
            // The partial file stays for the next attempt.
            if (code != CURLE_OK && retrieval.writeFailed)
                return echouer(EchecTransfert::Ecriture, file.errorText());
            if (code != CURLE_OK)
                return echouer(
                    genreEchec(code), u"Téléchargement FTP impossible : "_s + ftp.errorText(code));
            // Shows the final count, whatever the 40 ms limit held back.
            retrieval.show();
            page.texte(u"Téléchargement terminé. Décompression en cours..."_s);
            window.tickNow();

            SmallSink signature;
            ftp.setUrl(kDossierDistant + demande.fichier + u".sig"_s);
            // Reset here, or the signature would be asked for from the package's offset.
            curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, curl_off_t { 0 });
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &SmallSink::onBody);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &signature);
            if (transferer() != CURLE_OK) {
                file.discard();
                return echouer(EchecTransfert::Signature, signatureAbsente());
            }
            // complete's refusal brings its own kind and text; only its acceptance returns
            // FtpTelecharge.
            if (std::optional<RefusPaquet> refused
                = file.complete(signature.bytes, settings.signingPublicKey))
                return echouer(refused->genre, refused->texte);
            return FtpTelecharge;
        }

        // Not published yet, unless the announced date has passed.
        const QString phrase = !demande.strDateVersion.isEmpty() && demande.avecDate
            ? u"Sortie prévue le "_s + demande.strDateVersion + u'.'
            : u"Merci de réessayer ultérieurement."_s;
        const QDate sortie = lireDateCourte(demande.strDateVersion);
        // Only a readable date strictly before today turns the absence into a failure; on the
        // release day itself the package still counts as not yet published.
        if (sortie.isValid() && demande.aujourdhui > sortie)
            return echouer(EchecTransfert::Indisponible,
                u"Impossible de télécharger automatiquement le fichier."_s);
        if (demande.echec)
            *demande.echec = EchecTransfert::PasEncoreDisponible;
        message = u"Le fichier n'est pas encore disponible. "_s + phrase;
        return FtpPasEncoreDisponible;
    } catch (const std::exception& error) {
        return echouer(EchecTransfert::Indisponible, QString::fromLocal8Bit(error.what()));
    }
}

} // namespace vex::vexinstall
