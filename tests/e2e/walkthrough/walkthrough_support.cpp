/*
 * Drives and records a scripted walk-through of the installer. Run writes each check as an OK or
 * failure line to stdout and to summary.txt, counts the failures, and registers its DriverMessages
 * as the message sink for as long as it lives. DriverMessages compares each box with the front of
 * a queue of expected texts, photographs it centred over a dimmed grab of the window beneath, and
 * answers Yes or Ok. Shots numbers each picture from the line count of pages.txt. Helpers click
 * controls and act on the next modal window through a polling timer, and the check functions read
 * the registry, folders, desktop and system directory after each phase.
 */
#include "walkthrough_support.h"

#include "install/core/UConfig.h"
#include "platform/platform.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QTextDocument>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace vex::walkthrough {

namespace {

// The file is reopened in append mode on each call, so lines from separate calls pile up; if it
// cannot be opened, the line is dropped silently.
void appendLine(const QString& file, const QString& line)
{
    QFile out(file);
    if (out.open(QIODevice::Append | QIODevice::Text))
        out.write((line + u'\n').toUtf8());
}

QString firstLine(const QString& text)
{
    // SectionSkipEmpty skips empty sections, so leading blank lines or a "\r\n" pair never yield
    // an empty first line.
    QString line = text.section(QRegularExpression(u"[\r\n]"_s), 0, 0, QString::SectionSkipEmpty);
    // The result is at most 90 characters: a 100-character line becomes its first 87 characters
    // plus "...".
    return line.size() > 90 ? line.left(87) + u"..."_s : line;
}

QString readText(const QString& file)
{
    QFile in(file);
    // An unreadable or missing file gives an empty string, which callers treat like an empty file;
    // for example, save then numbers from 1.
    return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
}

bool ownerWritable(const QString& file)
{
    // Only the owner's write bit is tested, not whether the current user can actually write.
    return QFileInfo(file).permissions().testFlag(QFileDevice::WriteOwner);
}

} // namespace

QString asText(const std::filesystem::path& path)
{
    // Converts through UTF-16, so non-ASCII characters in the path are kept.
    return QString::fromStdU16String(path.u16string());
}

// --- pictures ---

Shots::Shots(QString folder)
    : folder_(std::move(folder))
{
    // mkpath also creates missing parents and succeeds when the folder exists; its result is not
    // checked, so a failure shows up later as failed saves.
    QDir().mkpath(folder_);
}

void Shots::take(QWidget* widget, const QString& name, const QString& caption)
{
    // Texts set a moment ago are laid out at the next turn of the event loop.
    QApplication::processEvents();
    // The whole top-level window is grabbed, not only the given widget.
    save(widget->window()->grab(), name, caption);
}

void Shots::save(const QPixmap& picture, const QString& name, const QString& caption)
{
    const QString list = folder_ + u"/pages.txt"_s;
    // The number is the count of newline-ended lines already listed, plus one. It therefore
    // continues across Shots objects that share the folder: with three pictures listed, the next
    // file is "04-name.png".
    const int number = static_cast<int>(readText(list).count(u'\n')) + 1;
    const QString file = u"%1-%2.png"_s.arg(number, 2, 10, QChar(u'0')).arg(name);
    // A failed picture adds no line to pages.txt, so the next picture gets the same number.
    if (picture.isNull() || !picture.save(folder_ + u'/' + file)) {
        std::fprintf(stderr, "no picture of %s\n", qPrintable(name));
        return;
    }
    appendLine(list, file + u'\t' + caption);
}

// --- message boxes ---

ui::MessageAnswer DriverMessages::show(const ui::Message& message)
{
    ++count_;
    // Only the front of the queue is compared, as a case-insensitive substring. Expected texts
    // must therefore arrive in order, and a box matching a later entry fails and leaves the queue
    // unchanged.
    const bool attendu
        = !expected_.empty() && message.text.contains(expected_.front(), Qt::CaseInsensitive);
    if (attendu)
        expected_.pop_front();
    // Every box records a check, whether it was expected or not.
    run_.check(attendu, u"message attendu : « "_s + firstLine(message.text) + u" »"_s);

    // The box as the user sees it, over the window it belongs to.
    const std::unique_ptr<QMessageBox> box = ui::messageBox(message, nullptr);
    // Only YesNo and YesNoCancel boxes count as questions and get Yes; every other box gets Ok.
    const bool question = message.buttons == ui::MessageButtons::YesNo
        || message.buttons == ui::MessageButtons::YesNoCancel;
    // Laid out as on screen, without waiting for a window manager to size it.
    box->setAttribute(Qt::WA_DontShowOnScreen);
    // Shown off-screen and then given one event-loop turn, so the layout is done before the grab;
    // it is hidden again before the window beneath is looked up.
    box->show();
    QApplication::processEvents();
    const QPixmap boite = box->grab();
    box->hide();
    // The window beneath is searched in this order: the active modal widget, then the active
    // window, then the last visible top-level widget other than the box.
    QWidget* fenetre = QApplication::activeModalWidget();
    if (fenetre == nullptr)
        fenetre = QApplication::activeWindow();
    if (fenetre == nullptr) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != box.get())
                fenetre = w;
    }
    // With no window found, the box's own picture is saved alone.
    QPixmap image = fenetre != nullptr ? fenetre->window()->grab() : boite;
    if (fenetre != nullptr) {
        QPainter peintre(&image);
        // Alpha 60 out of 255 dims the window. The box is then centred: an 800x600 window with a
        // 300x120 box puts it at (250, 240).
        peintre.fillRect(image.rect(), QColor(0, 0, 0, 60));
        peintre.drawPixmap(QRect(QPoint((image.width() - boite.width()) / 2,
                                     (image.height() - boite.height()) / 2),
                               boite.size()),
            boite);
    }
    run_.shots.save(image, u"message"_s, u"Message : « "_s + firstLine(message.text) + u" »"_s);
    return question ? ui::MessageAnswer::Yes : ui::MessageAnswer::Ok;
}

void DriverMessages::verifyAllCame()
{
    // Each text still queued is recorded as a failure; clearing the queue means a second call adds
    // nothing.
    for (const QString& text : expected_)
        run_.check(false, u"message attendu jamais affiché : « "_s + text + u" »"_s);
    expected_.clear();
}

// --- the run ---

Run::Run(const QString& shotsFolder)
    : shots(shotsFolder)
    , messages(*this)
{
    // Boxes shown during the Run's lifetime go to messages; the destructor installs null.
    ui::Messages::install(&messages);
}

Run::~Run()
{
    ui::Messages::install(nullptr);
}

bool Run::check(bool ok, const QString& what)
{
    const QString line = (ok ? u"OK     "_s : u"ÉCHEC  "_s) + what;
    // Flushed at once, so the lines already printed stay visible even if the run crashes
    // afterwards.
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
    appendLine(shots.folder() + u"/summary.txt"_s, line);
    if (!ok)
        ++failures_;
    return ok;
}

int Run::finish()
{
    // Called first, so messages that never came are included in the returned failure count; 0
    // means every check passed.
    messages.verifyAllCame();
    return failures_;
}

// --- shell and printer ---

bool RecordingShell::open(
    const QString& fileOrUrl, const QStringList& arguments, const QString& workingDirectory)
{
    // The call is recorded before any test, so refused opens also appear; the arguments are joined
    // with spaces.
    calls << fileOrUrl + (arguments.isEmpty() ? QString() : u' ' + arguments.join(u' '));
    // A target that is not executable returns false without starting anything.
    if (!QFileInfo(fileOrUrl).isExecutable())
        return false;
    if (!start_)
        return true;
    QString folder = workingDirectory;
    // When no working directory is given, the program's own folder is used.
    if (folder.isEmpty())
        folder = QFileInfo(fileOrUrl).absolutePath();
    // The detached process's PID is stored in startedPid.
    return QProcess::startDetached(fileOrUrl, arguments, folder, &startedPid);
}

bool PdfPrinter::print(QWidget*, const QTextDocument& document)
{
    // The parent widget is ignored.
    return ui::printToPdf(document, file_);
}

// --- acting on windows ---

void clickButton(Run& run, QWidget* root, const QString& name)
{
    auto* button = findNamed<QAbstractButton>(run, root, name);
    if (button == nullptr)
        return;
    // require logs only a failure, so a successful click leaves no summary line; a missing or
    // unusable button is never clicked.
    if (!run.require(button->isEnabled() && button->isVisible(),
            u"le bouton "_s + name + u" « "_s + button->text() + u" » peut être cliqué"_s))
        return;
    QTest::mouseClick(button, Qt::LeftButton);
}

void clickLabel(Run& run, QWidget* root, const QString& name)
{
    // Clicked at (4, 4) inside the label rather than at its centre.
    if (auto* label = findNamed<QLabel>(run, root, name))
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(4, 4));
}

void whenModal(std::function<void(QWidget*)> action)
{
    // The modal widget current at call time is remembered, so the action waits for a different
    // one. QPointer turns null if that widget is destroyed, and then any modal widget counts.
    QPointer<QWidget> before = QApplication::activeModalWidget();
    // Parented to the application so it outlives the caller. It polls every 10 ms and is stopped
    // and scheduled for deletion before the action, so the action runs at most once. The action
    // runs inside the modal widget's nested event loop.
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, before, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == before)
            return;
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

QString lnkinfo(const QString& link)
{
    QProcess process;
    process.start(u"lnkinfo"_s, { link });
    // Waits up to 20 seconds; a start failure, a timeout or a nonzero exit all give an empty
    // string.
    if (!process.waitForFinished(20000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// --- the state each phase leaves ---

void checkInstallation(Run& run, const QString& folder)
{
    platform::Platform& platform = platform::current();
    const QString cle = install::TConfig::Get().GetCleRegistreProduit();
    auto key = platform.registry().openKey(cle.toStdU16String(), platform::KeyAccess::ReadOnly);
    // Returns early when the key is absent, since every read below needs it.
    if (!run.check(key != nullptr, u"le registre contient la clé "_s + cle))
        return;
    const QString emplacement
        = QString::fromStdU16String(key->readString(install::kValeurEmplacement).value_or(u""));
    // cleanPath normalises separators and trailing slashes of the stored value only, so folder
    // must already be in clean form.
    run.check(QDir::cleanPath(emplacement) == folder, u"« Emplacement » = "_s + emplacement);
    const QString nomStocke
        = QString::fromStdU16String(key->readString(install::kValeurNom).value_or(u""));
    install::TCoordEtablissement lues;
    lues.LireCoordonnees(platform);
    // The stored name must be non-empty and must not contain the plain name, while LireCoordonnees
    // must read back the plain values.
    run.check(!nomStocke.isEmpty() && !nomStocke.contains(u"Moulin"_s)
            && lues.Nom == u"Collège Jean Moulin"_s && lues.RNE == u"0690001A"_s
            && lues.Mail == u"secretariat@college-moulin.example"_s,
        u"les coordonnées sont stockées brouillées (« "_s + nomStocke
            + u" ») et se relisent en clair"_s);

    const QDir dossier(folder);
    const QStringList attendus { u"_logver.lic"_s, u"chrwres.exe"_s, u"Lisezmoi.txt"_s,
        u"vexinstall.exe"_s, u"vexinstall.ini"_s, u"wssntconfig.ini"_s, u"client"_s,
        u"chrwcli.exe"_s, u"vexcore.dll"_s, u"commun.dat"_s, u"dll/libeay32.dll"_s,
        u"dll/ssleay32.dll"_s, u"dll/vexcore.dll"_s, u"donnees/modeles/emploi-du-temps.vex"_s };
    QStringList manquants;
    // All missing entries are collected, so one check lists every one of them.
    for (const QString& nom : attendus)
        if (!dossier.exists(nom))
            manquants << nom;
    run.check(manquants.isEmpty(),
        u"le dossier d'installation contient le programme, le client, les bibliothèques et "
        "vexinstall"_s
            + (manquants.isEmpty() ? QString()
                                   : u" (manquent : "_s + manquants.join(u", ") + u')'));
    QStringList enTrop;
    // Only files directly in the folder are looked at, and names are compared case-insensitively.
    for (const QString& nom : dossier.entryList(QDir::Files))
        if (nom.compare(u"libeay32.dll"_s, Qt::CaseInsensitive) == 0
            || nom.compare(u"ssleay32.dll"_s, Qt::CaseInsensitive) == 0
            || nom.compare(u"mono.exe"_s, Qt::CaseInsensitive) == 0)
            enTrop << nom;
    run.check(enTrop.isEmpty(),
        u"aucune bibliothèque SSL ni mono.exe à la racine du dossier, les deux SSL dans « dll »"_s
            + (enTrop.isEmpty() ? QString() : u" (trouvés : "_s + enTrop.join(u", ") + u')'));
    run.check(ownerWritable(dossier.filePath(u"donnees/modeles/emploi-du-temps.vex"_s)),
        u"un fichier en lecture seule sur le média est modifiable une fois copié"_s);
    // With no system directory, the path is empty and the checks look for "/libeay32.dll".
    const QString systeme = asText(platform.systemDirectory().value_or(std::filesystem::path()));
    run.check(QFileInfo::exists(systeme + u"/libeay32.dll"_s)
            && QFileInfo::exists(systeme + u"/ssleay32.dll"_s),
        u"les bibliothèques SSL sont aussi dans le dossier système "_s + systeme);
}

void checkPackage(Run& run, const QString& folder, const QString& label)
{
    const QString marque = readText(folder + u"/paquet-installe.txt"_s);
    // Reports the last line of the marker file.
    run.check(marque.contains(u"complet"_s),
        u"le paquet complet a tourné ("_s + label + u") : "_s
            + firstLine(marque.trimmed().section(u'\n', -1)));
    run.check(readText(folder + u"/version.txt"_s).trimmed() == u"14.0"_s,
        u"le paquet a installé ses fichiers (version.txt = 14.0)"_s);
    QStringList partiels;
    // Any file whose name contains ".part" anywhere counts as a partial download.
    for (const QString& nom : QDir(folder).entryList(QDir::Files))
        if (nom.contains(u".part"_s))
            partiels << nom;
    run.check(partiels.isEmpty(), u"aucun téléchargement partiel ne reste"_s);
    const QString raccourci
        = asText(platform::current().desktopDirectory()) + u"/Chronalis 14.0.LNK"_s;
    const QString lu = lnkinfo(raccourci);
    // An unreadable shortcut makes lnkinfo return an empty string, so the check fails.
    run.check(lu.contains(folder + u"/chrwres.exe"_s),
        u"le raccourci « Chronalis 14.0.LNK » est sur le bureau et lnkinfo y lit "_s + folder
            + u"/chrwres.exe"_s);
}

void checkWorkstation(Run& run, const QString& folder)
{
    const QString systeme
        = asText(platform::current().systemDirectory().value_or(std::filesystem::path()));
    QStringList manquants;
    int nombre = 0;
    // An empty or missing dll folder leaves nombre at 0 and fails the check.
    for (const QString& nom : QDir(folder + u"/dll"_s).entryList(QDir::Files)) {
        ++nombre;
        if (!QFileInfo::exists(systeme + u'/' + nom))
            manquants << nom;
    }
    run.check(nombre > 0 && manquants.isEmpty(),
        QString::number(nombre)
            + u" bibliothèques de « dll » copiées dans le dossier système "
              "du poste "_s
            + systeme
            + (manquants.isEmpty() ? QString()
                                   : u" (manquent : "_s + manquants.join(u", ") + u')'));
    // The network edition's shortcut, to its program in the shared folder.
    const QDir bureau(asText(platform::current().desktopDirectory()));
    const QStringList raccourcis = bureau.entryList({ u"*.lnk"_s }, QDir::Files);
    // The desktop must hold exactly this one shortcut; raccourcis.value(0) gives an empty name
    // when there is none.
    run.check(raccourcis == QStringList { u"Chronalis Réseau 14.0.LNK"_s }
            && lnkinfo(bureau.filePath(raccourcis.value(0))).contains(folder + u"/chrwres.exe"_s),
        u"le raccourci du poste « "_s + raccourcis.join(u", "_s)
            + u" » pointe vers chrwres.exe du dossier partagé"_s);
}

void checkUninstalled(Run& run, const QString& folder)
{
    platform::Platform& platform = platform::current();
    const QString cle = install::TConfig::Get().GetCleRegistreProduit();
    run.check(!platform.registry().keyExists(cle.toStdU16String()),
        u"la clé "_s + cle + u" est supprimée"_s);
    QStringList restants;
    // Any desktop file whose name starts with the product prefix, in any case, counts as left
    // behind.
    for (const QString& nom : QDir(asText(platform.desktopDirectory())).entryList(QDir::Files))
        if (nom.startsWith(u"Chronalis"_s, Qt::CaseInsensitive))
            restants << nom;
    run.check(restants.isEmpty(),
        u"les raccourcis du produit ont quitté le bureau"_s
            + (restants.isEmpty() ? QString() : u" (restent : "_s + restants.join(u", ") + u')'));
    // The program must be removed while the working files below stay in place.
    run.check(!QFileInfo::exists(folder + u"/chrwres.exe"_s), u"chrwres.exe est supprimé"_s);
    run.check(QFileInfo::exists(folder + u"/paquet-installe.txt"_s)
            && QFileInfo::exists(folder + u"/donnees/modeles/emploi-du-temps.vex"_s),
        u"les fichiers de travail restent dans le dossier"_s);
}

} // namespace vex::walkthrough
