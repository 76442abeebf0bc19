// The version service query of the download centre.
#include "common/window_contract.h"
#include "vexinstall/curl_transfer.h"
#include "vexinstall/download_centre.h"
#include "vexinstall/request_proxy.h"

#include <QFile>

#include <pugixml.hpp>

using namespace Qt::StringLiterals;

namespace vex::vexinstall {

namespace {

// An answer larger than this is no version answer: the query stops rather than fill the disk.
constexpr qsizetype kAnswerLimit = 1024 * 1024;

size_t collect(char* data, size_t size, size_t count, void* target)
{
    auto* body = static_cast<QByteArray*>(target);
    const size_t bytes = size * count;
    if (body->size() + static_cast<qsizetype>(bytes) > kAnswerLimit)
        return 0; // libcurl ends the transfer with a write error
    body->append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

// The element's whole text, as a DOM's "text" gives it (an iterative walk: deep nesting in a
// hostile answer cannot exhaust the stack).
class TextCollector final : public pugi::xml_tree_walker {
public:
    bool for_each(pugi::xml_node& node) override
    {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
            text += node.value();
        return true;
    }
    std::string text;
};

QString textOf(pugi::xml_node element)
{
    TextCollector collector;
    element.traverse(collector);
    return QString::fromUtf8(collector.text.data(), static_cast<qsizetype>(collector.text.size()));
}

// Removes the answer file whatever happens to the query.
class AnswerFile {
public:
    explicit AnswerFile(QString path)
        : path_(std::move(path))
    { }
    ~AnswerFile() { QFile::remove(path_); }
    AnswerFile(const AnswerFile&) = delete;
    AnswerFile& operator=(const AnswerFile&) = delete;
    const QString& path() const { return path_; }

private:
    QString path_;
};

} // namespace

int DownloadCentre::LireInfosVersion(const QString& cle, const QString& version)
{
    // The query shows no text: a window that only waits does.
    struct Quiet : WindowContract {
        MessageAnswer show(const Message&) override { return MessageAnswer::Ok; }
    } quiet;
    return LireInfosVersion(cle, version, quiet);
}

int DownloadCentre::LireInfosVersion(
    const QString& cle, const QString& version, WindowContract& window)
{
    const QString address = settings_.versionServiceAddress(cle, version);
    strDateLogiciel = QString::fromUtf16(kAucuneInformation);
    strVersionLogiciel = strDateLogiciel;

    // Also takes away an answer file an earlier run left.
    AnswerFile answer(programFolder_ + u"vers.xml"_s);
    QByteArray body;
    try {
        CurlTransfer transfer;
        transfer.configure(
            address, settings_, proxyForRequests(programFolder_, platform_, address));
        curl_easy_setopt(transfer.handle(), CURLOPT_WRITEFUNCTION, &collect);
        curl_easy_setopt(transfer.handle(), CURLOPT_WRITEDATA, &body);
        const CURLcode code
            = transfer.run([&window] { window.tick(); }, [&window] { return window.cancelled(); });
        if (transfer.proxyRefused()) {
            // The only failure of the query the user can mend: the proxy settings.
            window.error(QString::fromUtf16(kRefusProxy));
            return 3;
        }
        if (code != CURLE_OK || transfer.statusCode() != 200)
            return 3;
    } catch (const std::exception&) {
        return 3;
    }

    {
        QFile file(answer.path());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(body) != body.size())
            return 3;
    }

    return LireReponseVersion(cle, body);
}

int DownloadCentre::LireReponseVersion(const QString& cle, const QByteArray& reponse)
{
    pugi::xml_document document;
    pugi::xml_parse_result parsed
        = document.load_buffer(reponse.constData(), static_cast<size_t>(reponse.size()),
            pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
    int result = 3;
    if (!document.first_child()) {
        if (!parsed && parsed.status != pugi::status_no_document_element)
            return 3;
        result = 2;
    } else {
        pugi::xml_node root = document.document_element();
        if (!parsed || !root)
            return 3;
        const std::pair<const char*, QString*> elements[] = { { "version", &strVersionLogiciel },
            { "date", &strDateLogiciel }, { "dateversion", &strDateVersion } };
        for (const auto& [name, field] : elements) {
            QString text = textOf(root.child(name));
            if (!text.trimmed().isEmpty())
                *field = text;
        }

        if (cle == u"0308"_s || cle == u"0408"_s) {
            QString numVersion = textOf(root.child("numversion"));
            if (!numVersion.trimmed().isEmpty() && numVersion != cle) {
                _nVersionForte = 14;
                // "Démarrer" asks again: the name takes the edition's year only once.
                if (!editionSuivante_)
                    _strNomLogiciel += u" 2009"_s;
                editionSuivante_ = true;
                _strVersionForte = u"v14.0"_s;
                FFichierDL = (u"inst"_s + _strCodeProduitTexte + u"14.exe"_s).toLower();
                FFichierINSTALL_LOCAL = programFolder_ + FFichierDL;
                const QString title
                    = _strNomLogiciel + u" - installation automatique de la nouvelle version"_s;
                titres = { title, title, title, title, title };
            }
        }
        result = 1;
    }

    if (_nCodeProduitInt == 1 || _nCodeProduitInt == 15) {
        qsizetype at = strVersionLogiciel.indexOf(u"réseau"_s);
        if (at < 0)
            at = strVersionLogiciel.indexOf(u"Réseau"_s);
        if (at >= 0)
            strVersionLogiciel.truncate(at);
    }
    return result;
}

} // namespace vex::vexinstall
