// The installer's network settings live in its program folder and are logged to its log.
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
    vex::common::SaveProxyConfiguration(data, proxySettingsPlace());
    EXPECT_TRUE(QFile::exists(dossier + u"wssntconfig.ini"_s));
    vex::common::GetProxyConfiguration(data, proxySettingsPlace());
    EXPECT_EQ(data.Host, u"p1"_s);

    QFile log(dossier + u"log.conf"_s);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        QString::fromUtf8(log.readAll())
            .contains(u"[GetProxyConfiguration] Des informations de proxy personnalisées"_s));
    SetLogger(nullptr);
}
