#include "web/WebForms.h"

#include "core/SettingsRecord.h"
#include "web/FeedbackSystem.h"
#include "web/WebEndpoint.h"

#include <gtest/gtest.h>

using namespace WebForms;

namespace {

std::string Answer(const std::string& page)
{
    return LatestVersion(FirstTenLines(page)).value_or("(none)");
}

TEST(WebForms, TheUpdateRequestAndTheSupportQueryCarryTheFixedParameters)
{
    EXPECT_EQ(UpdateCheckBody(), "Action=CheckForUpdates&Protocol=1.0&Application=Korvane&Version=1.4");
    EXPECT_EQ(OnlineSupportQuery(), "?Action=OnlineSupport&Protocol=1.0&Application=Korvane&Version=1.4");
}

TEST(WebForms, ValuesAreEncodedSoNoCharacterChangesTheForm)
{
    EXPECT_EQ(EncodeValue("A bug"), "A%20bug");
    EXPECT_EQ(EncodeValue("100% sure"), "100%25%20sure");
    // A standard form parser would split at "&" and "=" and read "+" as a space.
    EXPECT_EQ(EncodeValue("a&b=c+d"), "a%26b%3Dc%2Bd");
    EXPECT_EQ(EncodeValue("me@example.org"), "me%40example.org");
    EXPECT_EQ(EncodeValue("Grüße"), "Gr%C3%BC%C3%9Fe");
    EXPECT_EQ(EncodeValue("safe-._~Az09"), "safe-._~Az09");
}

TEST(WebForms, ALineBreakReachesTheServerAsARawLineFeed)
{
    EXPECT_EQ(EncodeValue("one\ntwo"), "one%0D\ntwo");
    EXPECT_EQ(EncodeValue("one\r\ntwo\rthree"), "one%0D\ntwo%0D\nthree");
    // The marker the form once used for line breaks is text like any other.
    EXPECT_EQ(EncodeValue("0x0D0A"), "0x0D0A");
}

TEST(WebForms, TheFeedbackBodyKeepsItsOrder)
{
    const FeedbackFields fields { "A bug", "Annoying", "At home", "me@example.org", "It broke\nbadly" };
    const SystemFields system { "Linux", "6.1", "0", "en_US", "Debian GNU/Linux 12 (bookworm)" };
    EXPECT_EQ(FeedbackBody(fields, system),
        "Action=Feedback&Protocol=1.0&app_name=Korvane&app_version=1.4&ostype=Linux&version=6.1&build=0"
        "&langid=en_US&additional=Debian%20GNU%2FLinux%2012%20%28bookworm%29&about=A%20bug&problem=Annoying"
        "&used=At%20home&email=me%40example.org&comment=It%20broke%0D\nbadly");
}

TEST(WebForms, TheLatestVersionIsFoundInTheFirstTenLinesWhateverTheCase)
{
    EXPECT_EQ(Answer("<html>\n<latest>1.5</latest>\n</html>"), "1.5");
    EXPECT_EQ(Answer("<LATEST>1.3</LATEST>"), "1.3");
    EXPECT_EQ(Answer("<Latest>2.0b</LATEST>"), "2.0B");
    std::string nine;
    for (int i = 0; i < 9; ++i)
        nine += "line\n";
    EXPECT_EQ(Answer(nine + "<LATEST>1.5</LATEST>\n"), "1.5");
    EXPECT_EQ(Answer(nine + "line\n<LATEST>1.5</LATEST>\n"), "(none)");
    // Tags on lines of their own enclose the version and the line breaks.
    EXPECT_EQ(Answer("<LATEST>\r\n 1.5\r\n</LATEST>"), "1.5");
}

TEST(WebForms, BrokenTagsNameNoVersion)
{
    EXPECT_EQ(Answer("no tags here"), "(none)");
    EXPECT_EQ(Answer("<LATEST>1.5"), "(none)");
    EXPECT_EQ(Answer("</LATEST>1.5<LATEST>"), "(none)");
    EXPECT_EQ(Answer("<LATEST></LATEST>"), "(none)");
    EXPECT_EQ(Answer("<LATEST>" + std::string(40, '9') + "</LATEST>"), "(none)");
    EXPECT_EQ(Answer("<LATEST>1.5\x1b[2J</LATEST>"), "(none)");
}

TEST(WebForms, AnyOtherVersionIsOfferedAndTheRunningOneIsNot)
{
    EXPECT_TRUE(IsOtherVersion("1.5"));
    EXPECT_TRUE(IsOtherVersion("1.3"));
    EXPECT_FALSE(IsOtherVersion("1.4"));
}

TEST(WebForms, FirstTenLinesPrecedesEachLineByALineFeed)
{
    EXPECT_EQ(FirstTenLines("a\r\nb"), "\na\nb\n\n\n\n\n\n\n\n");
    EXPECT_EQ(FirstTenLines(""), std::string(10, '\n'));
}

TEST(WebForms, KernelReleasesSplitIntoVersionAndBuild)
{
    std::string version;
    std::string build;
    SplitKernelVersion("6.1.0-13-amd64", version, build);
    EXPECT_EQ(version, "6.1");
    EXPECT_EQ(build, "0");
    SplitKernelVersion("5.15.133+", version, build);
    EXPECT_EQ(version, "5.15");
    EXPECT_EQ(build, "133");
    SplitKernelVersion("", version, build);
    EXPECT_EQ(version, "0.0");
    EXPECT_EQ(build, "0");
}

TEST(WebEndpoint, OnlyHttpsAddressesAreUsed)
{
    EXPECT_TRUE(CWebEndpoint(QUrl(QStringLiteral("https://www.zellik-software.example"))).Usable());
    EXPECT_FALSE(CWebEndpoint(QUrl(QStringLiteral("http://www.zellik-software.example"))).Usable());
    EXPECT_FALSE(CWebEndpoint(QUrl(QStringLiteral("ftp://www.zellik-software.example"))).Usable());
    EXPECT_FALSE(CWebEndpoint(QUrl(QStringLiteral("https://user:secret@www.zellik-software.example"))).Usable());
    EXPECT_FALSE(CWebEndpoint(QUrl(QStringLiteral("www.zellik-software.example"))).Usable());
}

TEST(WebEndpoint, AddressesAreBuiltFromTheBase)
{
    const CWebEndpoint endpoint(QUrl(QStringLiteral("https://127.0.0.1:8443/mirror/")));
    EXPECT_EQ(endpoint.ScriptUrl().toString(), QStringLiteral("https://127.0.0.1:8443/mirror/cgi-bin/korvane.cgi"));
    EXPECT_EQ(endpoint.OnlineSupportUrl().toString(),
        QStringLiteral("https://127.0.0.1:8443/mirror/cgi-bin/korvane.cgi?Action=OnlineSupport&Protocol=1.0"
                       "&Application=Korvane&Version=1.4"));
    EXPECT_EQ(endpoint.HomePage().toString(), QStringLiteral("https://127.0.0.1:8443/mirror/korvane/"));
}

TEST(WebEndpoint, TheSettingNamesTheServerAndEmptyMeansTheVendors)
{
    SettingsRecord settings;
    EXPECT_EQ(
        CWebEndpoint::FromSettings(settings).Base().toString(), QStringLiteral("https://www.zellik-software.example"));
    settings.General.WebServer = " https://127.0.0.1:4443 ";
    EXPECT_EQ(CWebEndpoint::FromSettings(settings).ScriptUrl().toString(),
        QStringLiteral("https://127.0.0.1:4443/cgi-bin/korvane.cgi"));
}

} // namespace
