// What the download centre must never do, whichever way a package reaches it: run a package
// whose signature does not hold, or let a password out of the enciphered settings.
#include "common/ProxySettings.h"
#include "files.h"
#include "platform/platform.h"
#include "ports.h"
#include "vexinstall/package_signature.h"
#include "vexinstall/ui/Principale.h"
#include "widgets.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vex::vexinstall;
using vex::test::find;
using vex::test::vendorServer;
using vex::ui::MessageAnswer;

namespace {

class Security : public vex::test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        folder = productFolder();
    }

    // The package at `path` with a signature of the vendor's key over other bytes.
    void writeWronglySigned(const QString& path) const
    {
        // The helper writes the script, signs those bytes with the vendor's private key, then
        // appends one more line. The order matters: the .sig file beside the package is a real
        // vendor signature, but it covers only the first version of the contents, so it no longer
        // holds for the file on disk.
        QFile package(path);
        ASSERT_TRUE(package.open(QIODevice::WriteOnly));
        package.write(QByteArray::fromStdString(script()));
        package.close();
        std::string why;
        // The signature goes to the package path plus ".sig" under version "14.0.2". Any failure
        // text from signPackage lands in `why` and is streamed into the assertion message.
        ASSERT_TRUE(signPackage(path.toStdString(), (path + u".sig"_s).toStdString(),
            vex::test::readFile(vendorServer().privateKeyFile()), "14.0.2", &why))
            << why;
        // Reopening in Append mode after signing adds bytes that the signature never covered.
        ASSERT_TRUE(package.open(QIODevice::Append));
        package.write("echo more >> /dev/null\n");
    }

    // This holds the product folder taken in SetUp. File names are appended to it directly, as in
    // folder + "instchr14.exe", and every window here is opened on it.
    QString folder;
};

// Each case is one way a package without a holding signature can reach the centre. `name` becomes
// the test-name suffix through the lambda given to INSTANTIATE_TEST_SUITE_P.
struct UnsignedCase {
    const char* name;
    enum { Missing, Tampered, TamperedFtpOnly, SuppliedCd, SuppliedManually } way;
};

// The fixture is joined with gtest's parameter interface so that GetParam yields one UnsignedCase
// for each instance.
class NeverRun : public Security, public ::testing::WithParamInterface<UnsignedCase> { };

TEST_P(NeverRun, PackageWhoseSignatureDoesNotHold)
{
    const UnsignedCase& c = GetParam();
    // The three server cases share one block. They differ only in whether publish signs the
    // package, whether the file is then altered, and whether HTTP is made to fail.
    switch (c.way) {
    case UnsignedCase::Missing:
    case UnsignedCase::Tampered:
    case UnsignedCase::TamperedFtpOnly: {
        const auto published = vendorServer().publish("instchr14.exe", script(),
            c.way == UnsignedCase::Missing ? vex::test::VendorServer::Signing::Unsigned
                                           : vex::test::VendorServer::Signing::Sign);
        // Appending after publishing leaves the published signature over the old bytes, so both
        // Tampered cases carry a signature that no longer matches.
        if (c.way != UnsignedCase::Missing) {
            QFile file(QString::fromStdString(published.string()));
            ASSERT_TRUE(file.open(QIODevice::Append));
            file.write("echo tampered\n");
        }
        // Once HTTP answers 500 for the package path, the tampered file can only arrive over FTP,
        // and FTP has to refuse it as well.
        if (c.way == UnsignedCase::TamperedFtpOnly)
            vendorServer().setHttpFault("500", "/sv/instchr14.exe");
        auto window = openOn({}, folder);
        vex::test::click(window.get(), u"btInstallComplete"_s);
        // isVisibleTo checks visibility relative to the window, so the error panel counts as shown
        // even if the test window itself is never put on screen.
        EXPECT_TRUE(find<QWidget>(window.get(), u"pnErreur"_s)->isVisibleTo(window.get()));
        EXPECT_EQ(vendorServer().counter("ftp RETR instchr14.exe"), 1); // both ways were tried
        EXPECT_FALSE(QFileInfo::exists(window->centre().FFichierINSTALL_LOCAL));
        EXPECT_FALSE(window->finDemandee());
        break;
    }
    // The wrongly signed package is placed in the product folder before the window opens. Each
    // message expectation is registered before the action that should show it, here the opening in
    // "cd" mode.
    case UnsignedCase::SuppliedCd: {
        writeWronglySigned(folder + u"instchr14.exe"_s);
        vex::test::messages().expect(
            MessageAnswer::Ok, u"sa signature n'est pas celle de l'éditeur"_s);
        auto window = openOn(u"cd"_s, folder);
        // F5 tries again, and is refused again.
        vex::test::messages().expect(
            MessageAnswer::Ok, u"sa signature n'est pas celle de l'éditeur"_s);
        QTest::keyClick(window.get(), Qt::Key_F5);
        break;
    }
    // With the package unpublished and the FTP log-in refused, the full install fails over both
    // transports, and the test continues through the manual procedure.
    case UnsignedCase::SuppliedManually: {
        vendorServer().unpublish("instchr14.exe");
        vendorServer().setFtpFault("wrong-password");
        auto window = openOn({}, folder);
        vex::test::click(window.get(), u"btInstallComplete"_s);
        vex::test::clipboard().expect();
        vex::test::click(window.get(), u"btSuiteManuelle"_s);
        // The package is written at the local install path only after the manual page has opened,
        // just as a user would place a file there by hand.
        writeWronglySigned(window->centre().FFichierINSTALL_LOCAL);
        vex::test::messages().expect(
            MessageAnswer::Ok, u"sa signature n'est pas celle de l'éditeur"_s);
        vex::test::click(window.get(), u"btInstallerSecours"_s);
        EXPECT_FALSE(window->finDemandee());
        break;
    }
    }
    // These checks apply to every way in the switch: the script never ran, and no shortcut
    // appeared on the desktop under the test root.
    EXPECT_FALSE(ran());
    EXPECT_FALSE(std::filesystem::exists(vex::test::root() / "Desktop" / "Chronalis 14.0.LNK"));
}

INSTANTIATE_TEST_SUITE_P(Ways, NeverRun,
    ::testing::Values(UnsignedCase { "SignatureMissing", UnsignedCase::Missing },
        UnsignedCase { "Tampered", UnsignedCase::Tampered },
        UnsignedCase { "TamperedOverFtp", UnsignedCase::TamperedFtpOnly },
        UnsignedCase { "SuppliedForCd", UnsignedCase::SuppliedCd },
        UnsignedCase { "SuppliedByTheManualProcedure", UnsignedCase::SuppliedManually }),
    [](const auto& test) { return std::string(test.param.name); });

// Every text the window holds, in its widgets and the messages it showed.
QStringList windowTexts(QWidget* window)
{
    // The texts come in this order: the window title; then, for each descendant widget, its
    // tooltip and its visible text if it is a label, button or line edit; then the title and text
    // of each message shown; and last the clipboard text.
    QStringList texts { window->windowTitle() };
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        texts << widget->toolTip();
        // The else-if chain lets a widget add at most one text besides its tooltip.
        // QAbstractButton covers push, check and radio buttons alike.
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts << label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            texts << button->text();
        else if (auto* edit = qobject_cast<QLineEdit*>(widget))
            texts << edit->text();
    }
    for (const vex::ui::Message& message : vex::test::messages().shown())
        texts << message.title << message.text;
    texts << vex::test::clipboard().text();
    return texts;
}

TEST_F(Security, PasswordsStayOutOfFilesAndWindows)
{
    // The password is distinctive, so any match in a window or file can only come from this value.
    const QString proxyPassword = u"pr0xy-S3cret-71"_s;
    vex::common::TProxyData proxy;
    proxy.Custom = true;
    proxy.Activated = true;
    proxy.Host = u"127.0.0.1"_s;
    proxy.Port = vex::test::freePort(); // nobody listens: every HTTP request fails through it
    proxy.UserName = u"secretaire"_s;
    proxy.Password = proxyPassword;
    // The proxy is saved before openOn, so the window starts with these credentials already in the
    // settings it reads.
    vex::common::SaveProxyConfiguration(proxy, { folder, vex::platform::current(), {} });

    // The FTP log-in fails, so its error is shown, and the manual procedure follows.
    vendorServer().setFtpFault("wrong-password");
    // The settings are kept so that their ftpPassword can be searched for later, alongside the
    // proxy password.
    const Settings settings = serverSettings();
    auto window = openOn({}, folder, settings);
    vex::test::click(window.get(), u"btInstallComplete"_s);
    vex::test::clipboard().expect();
    vex::test::click(window.get(), u"btSuiteManuelle"_s);
    // Zero log-ins with at least one connection means the server rejected the FTP password. The
    // password was therefore sent, and an error followed it into the window.
    EXPECT_EQ(vendorServer().counter("ftp logins"), 0);
    EXPECT_GT(vendorServer().counter("ftp connections"), 0);

    const QStringList secrets { proxyPassword, settings.ftpPassword };
    for (const QString& text : windowTexts(window.get()))
        for (const QString& secret : secrets)
            EXPECT_FALSE(text.contains(secret)) << text.toStdString();
    // No file the programs wrote, the enciphered settings included, holds either in clear.
    QDirIterator files(QString::fromStdString(vex::test::root().string()),
        QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // Counting the files read stops the search from passing vacuously on an empty tree.
    int seen = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        // The test stops at a file it cannot open, because an unread file would escape the search.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = file.readAll();
        for (const QString& secret : secrets) {
            // Both encodings are searched. For these ASCII passwords the UTF-8 and Latin-1 bytes
            // are identical, but for a secret containing "é" they would differ: 0xC3 0xA9 in UTF-8
            // against 0xE9 in Latin-1.
            EXPECT_FALSE(bytes.contains(secret.toUtf8())) << path.toStdString();
            EXPECT_FALSE(bytes.contains(secret.toLatin1())) << path.toStdString();
        }
        ++seen;
    }
    EXPECT_GT(seen, 1); // the descriptor and the settings at least
}

} // namespace
