// What was verified is what runs: from its check until its run is over, the downloaded package
// is held. A writer is refused; another file renamed over the package's name is not started.
#include "common/window_contract.h"
#include "files.h"
#include "platform/platform.h"
#include "vexinstall/download_centre.h"
#include "vexinstall_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vex::vexinstall;
using vex::test::vendorServer;
using vex::ui::MessageAnswer;

namespace {

// Another process opens the file for writing without waiting, as an attacker's tool would;
// true when the system let it.
bool writerMayOpen(const QString& file)
{
    QProcess writer;
    writer.start(u"/usr/bin/python3"_s,
        { u"-c"_s, u"import os, sys; os.open(sys.argv[1], os.O_WRONLY | os.O_NONBLOCK)"_s, file });
    EXPECT_TRUE(writer.waitForFinished(20000));
    return writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0;
}

struct IgnoredPage : PageProgress {
    void maximum(std::int64_t) override { }
    void position(std::int64_t) override { }
    void texte(const QString&) override { }
};

class HeldPackage : public vex::test::ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        folder = productFolder();
        mark = folder + u"ran.txt"_s;
        centre
            = std::make_unique<DownloadCentre>(folder, serverSettings(), vex::platform::current());
        ASSERT_FALSE(centre->LireProduit());
        centre->AppliquerTableProduits();
        centre->ChoisirPaquetComplet();
        centre->seconde = std::chrono::milliseconds(1);
    }
    std::string script(const std::string& word) const
    {
        return "#!/bin/sh\necho " + word + " >> '" + mark.toStdString() + "'\n"
            + std::string(3000, '#') + '\n';
    }

    QString folder;
    QString mark;
    std::unique_ptr<DownloadCentre> centre;
    vex::test::TestWindow window;
    IgnoredPage page;
};

TEST_F(HeldPackage, WriterIsRefusedAndTheCheckedFileRuns)
{
    vendorServer().publish("instchr14.exe", script("verifie"));
    ASSERT_TRUE(centre->TelechargerPaquet(true, window, page).reussi);
    const QString package = centre->FFichierINSTALL_LOCAL;
    EXPECT_FALSE(writerMayOpen(package));

    vex::test::messages().expect(MessageAnswer::Ok, u"Installation terminée."_s);
    centre->InstallerComplet(window);
    EXPECT_EQ(vex::test::readFile(mark.toStdString()), "verifie\n");
    // Released once the run is over.
    EXPECT_TRUE(writerMayOpen(package));
}

TEST_F(HeldPackage, AnotherFileAtThePackagesNameDoesNotStart)
{
    vendorServer().publish("instchr14.exe", script("verifie"));
    ASSERT_TRUE(centre->TelechargerPaquet(true, window, page).reussi);
    const QString package = centre->FFichierINSTALL_LOCAL;
    // Someone who may write the folder puts their own program at the name.
    const QString planted = folder + u"planted.exe"_s;
    QFile file(planted);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(script("plante")));
    file.close();
    file.setPermissions(file.permissions() | QFile::ExeOwner);
    ASSERT_TRUE(
        std::rename(planted.toLocal8Bit().constData(), package.toLocal8Bit().constData()) == 0);

    vex::test::messages().expect(
        MessageAnswer::Ok, u"a été remplacé depuis sa vérification : il n'est pas lancé."_s);
    centre->InstallerComplet(window);
    EXPECT_FALSE(QFileInfo::exists(mark));
    EXPECT_EQ(centre->statut(), vex::ExitStatus::Failed);
}

} // namespace
