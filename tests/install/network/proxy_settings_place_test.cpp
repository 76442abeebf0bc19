// The installer's network settings live in its program folder and are logged to its log.
#include "files.h"
#include "install/core/UConfig.h"
#include "install/core/ULogger.h"
#include "install/network/proxy_settings_place.h"
#include "test_environment.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vex::install;

TEST(ProxySettingsPlace, ProgramFolderAndLog)
{
    const QString dossier = QString::fromStdString(vex::test::makeFolder("media").string()) + u'/';
    TConfig::Get().SetRepertoireProgramme(dossier);
    SetLogger(std::make_unique<TLogger>(dossier + u"log.conf"_s));

    vex::common::TProxyData data;
    data.Custom = true;
    data.Host = u"p1"_s;
    data.UserName = u"secretaire"_s;
    data.Password = u"pr0xy-S3cret-71"_s;
    vex::common::SaveProxyConfiguration(data, proxySettingsPlace());
    EXPECT_TRUE(QFile::exists(dossier + u"wssntconfig.ini"_s));
    // Stored enciphered only.
    EXPECT_FALSE(QByteArray::fromStdString(
        vex::test::readFile((dossier + u"wssntconfig.ini"_s).toStdString()))
                     .contains("pr0xy-S3cret-71"));
    vex::common::GetProxyConfiguration(data, proxySettingsPlace());
    EXPECT_EQ(data.Host, u"p1"_s);

    QFile log(dossier + u"log.conf"_s);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(
        logged.contains(u"[GetProxyConfiguration] Des informations de proxy personnalisées"_s));
    EXPECT_EQ(data.Password, u"pr0xy-S3cret-71"_s);
    EXPECT_FALSE(logged.contains(data.Password)) << logged.toStdString();
    SetLogger(nullptr);
}
