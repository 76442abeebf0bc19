// What the download centre's tests share: one vendor test server for the whole program (reset
// before each test), a product folder with its descriptor, settings pointing at the server.
#pragma once

#include "common/window_contract.h"
#include "ports.h"
#include "test_environment.h"
#include "vendor_server.h"
#include "vexinstall/settings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vex::test {

inline VendorServer& vendorServer()
{
    static VendorServer server([] {
        VendorServer::Options options;
        options.ftpPassword = vexinstall::Settings().ftpPassword.toStdString();
        return options;
    }());
    return server;
}

// The window side of the logic-to-window contract for tests: texts go to the scripted message
// seam, every tick is a step (no throttle) and is counted, cancellation is scripted.
class TestWindow : public WindowContract {
public:
    TestWindow()
        : WindowContract(std::chrono::milliseconds(0))
    { }
    MessageAnswer show(const Message& message) override
    {
        return currentSeams().messages.show(message);
    }
    bool cancelled() override { return cancel && cancel(); }

    int steps = 0;
    std::function<bool()> cancel;

protected:
    void step() override { ++steps; }
};

class VexinstallTest : public ::testing::Test {
protected:
    // The installed product's folder, with its separator.
    static QString productFolder(const QByteArray& descriptor = "1;8;14.0;CHR;Chronalis;\r\n")
    {
        QString folder = QString::fromStdString(makeFolder("Chronalis").string()) + u'/';
        if (!descriptor.isNull()) {
            QFile file(folder + QStringLiteral("_logver.lic"));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(descriptor);
        }
        return folder;
    }

    static vexinstall::Settings serverSettings()
    {
        vexinstall::Settings settings;
        settings.webHost = QString::fromLatin1(VendorServer::kHost);
        settings.webPort = vendorServer().httpPort();
        settings.ftpHost = settings.webHost;
        settings.ftpPort = vendorServer().ftpPort();
        settings.caFile = QString::fromStdString(vendorServer().caFile().string());
        settings.signingPublicKey = QString::fromStdString(vendorServer().publicKeyPem());
        settings.connectTimeoutSeconds = 5;
        settings.stallTimeoutSeconds = 2;
        return settings;
    }

    // Settings whose web server listens nowhere.
    static vexinstall::Settings unreachableSettings()
    {
        vexinstall::Settings settings = serverSettings();
        settings.webPort = freePort();
        return settings;
    }
};

// Tests that talk to the vendor test server, reset before each of them.
class ServerTest : public VexinstallTest {
protected:
    void SetUp() override { vendorServer().reset(); }
};

// Tests of one package's transfer: a product folder and the package's place in it.
class DownloadTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        folder = productFolder();
        local = folder + QString::fromStdString(package);
    }

    const std::string package = "instchr14.exe";
    QString folder;
    QString local;
};

} // namespace vex::test
