#include "check/CleanDomainLine.h"

#include <utility>

#include <gtest/gtest.h>

#include "text/Cp1251.h"

namespace vantle {
namespace {

TEST(CleanDomainLine, Should_GiveTheDisplayName_When_LineHoldsADot) {
    struct Case {
        std::string line;
        std::string expected;
    };
    const Case cases[] = {
        {"  WWW.Site.TEST/  ", "site.test"},
        {"site.test", "site.test"},
        {"http://site.test/", "site.test"},
        {"HTTP://WWW.Site.Test/", "site.test"},
        {"//site.test/", "site.test"},
        {"www.site.test", "site.test"},
        {"www.test", "www.test"},  // one dot: the prefix stays
        {"www.www.site.test", "www.site.test"},
        {"wwwsite.test.ru", "wwwsite.test.ru"},
        {"s i t e . t e s t", "site.test"},
        {"\tsite.test\r\n", "site.test"},
        {"a:b:c.test", "b:c.test"},  // "a:" a scheme, ":c.test" no port: the odd rest stays
        {"http://www.test", "www.test"},
        {".", "."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CleanDomainLine(c.line), c.expected) << c.line;
    }
}

// A URL, or a host with a port, path, query or fragment, is checked as its host.
TEST(CleanDomainLine, Should_TakeTheHost_When_TheLineIsAUrl) {
    const std::pair<std::string, std::string> cases[] = {
        {"https://www.example.com/page", "example.com"},
        {"http://habr.com/ru/", "habr.com"},
        {"site.test:8080", "site.test"},
        {"site.test:", "site.test"},
        {"site.test:8080/a:b", "site.test"},
        {"site.test/page", "site.test"},
        {"site.test/dir.d/page.html", "site.test"},
        {"https://user:pass@site.test:443/x", "site.test"},
        {"user@site.test", "site.test"},
        {"ftp://a@b@site.test", "site.test"},  // the last "@" ends the user
        {"site.test?q=a.b/c", "site.test"},
        {"site.test#top.x", "site.test"},
        {"https://site.test?q", "site.test"},
        {"http:site.test/x", "site.test"},  // a scheme without "//"
        {"svn+ssh://site.test", "site.test"},
        {"http:\\\\site.test\\x", "site.test"},
        {"HTTPS://WWW.Site.Test:8443/Path?Q#F", "site.test"},
        {"https://www.test/", "www.test"},
        {"site.test:80a", "site.test:80a"},  // no port: a bad name, never another name
        {"http://[::ffff:192.0.2.1]:80/", "[::ffff:192.0.2.1]"},
        {"https://xn--e1afmkfd.xn--p1ai/", Utf16ToCp1251(u"пример.рф")},
        {Utf16ToCp1251(u"https://www.Пример.рф/путь.html?а=б"), Utf16ToCp1251(u"Пример.рф")},
        {Utf16ToCp1251(u"пример.рф:8080"), Utf16ToCp1251(u"пример.рф")},
        {Utf16ToCp1251Keeping(u"http://münchen.de/straße"), Utf16ToCp1251Keeping(u"münchen.de")},
        {" https://www.exa mple.com/a b ", "example.com"},
    };
    for (const auto& [line, expected] : cases) {
        EXPECT_EQ(CleanDomainLine(line), expected) << line;
    }
}

// A name typed in its ASCII form is shown as it is typed in Unicode, unless that form would be a
// look-alike of another name.
TEST(CleanDomainLine, Should_ShowAceLabelsInUnicode_When_TheyAreRealAndInOneWriting) {
    const std::pair<std::string, std::string> cases[] = {
        {"xn--e1afmkfd.xn--p1ai", Utf16ToCp1251(u"пример.рф")},
        {"XN--E1AFMKFD.XN--P1AI", Utf16ToCp1251(u"пример.рф")},
        {"www.xn--e1afmkfd.xn--p1ai", Utf16ToCp1251(u"пример.рф")},
        {Utf16ToCp1251(u"xn--e1afmkfd.рф"), Utf16ToCp1251(u"пример.рф")},
        {"xn--mnchen-3ya.de", Utf16ToCp1251Keeping(u"münchen.de")},
        {"xn--e-xbb.com", "xn--e-xbb.com"},          // decodes to "e" and an accent: not its own form
        {"xn--pypal-4ve.com", "xn--pypal-4ve.com"},  // Latin and Cyrillic in one label
        {"xn--zz-broken.com", "xn--zz-broken.com"},
        {"xn--.com", "xn--.com"},
    };
    for (const auto& [line, expected] : cases) {
        EXPECT_EQ(CleanDomainLine(line), expected) << line;
    }
}

TEST(CleanDomainLine, Should_SkipTheLine_When_ItHoldsNoDot) {
    for (const char* line :
         {"foo", "", "   ", "http://localhost/", "FOO BAR", "localhost:8080", "http://localhost/index.html",
          "https://[2001:db8::1]:8080/a.b", "user@localhost", "/dir/file.txt"}) {
        EXPECT_EQ(CleanDomainLine(line), std::nullopt) << line;
    }
}

TEST(CleanDomainLine, Should_SkipTheLine_When_ItIsLongerThanAnyListLineOfADomain) {
    struct Case {
        std::size_t length;
        bool kept;
    };
    const std::size_t limit = kLongestListLine;
    for (const Case c : {Case{limit, true}, Case{limit + 1, false}, Case{5 * 1024 * 1024, false}}) {
        const std::string line = "site.test/" + std::string(c.length - 10, 'x');
        EXPECT_EQ(CleanDomainLine(line).has_value(), c.kept) << c.length;
    }
}

TEST(CleanDomainLine, Should_LowerOnlyAsciiLetters) {
    EXPECT_EQ(CleanDomainLine(Utf16ToCp1251(u"ПРИМЕР.РФ")), Utf16ToCp1251(u"ПРИМЕР.РФ"));
    EXPECT_EQ(CleanDomainLine(Utf16ToCp1251(u" Пример.РФ/ ")), Utf16ToCp1251(u"Пример.РФ"));
    // The prefix is dropped after lowering; the Cyrillic capital stays.
    EXPECT_EQ(CleanDomainLine(Utf16ToCp1251(u"WWW.Пример.рф")), Utf16ToCp1251(u"Пример.рф"));
}

TEST(CleanDomainLine, Should_KeepCyrillicBytesAtTheEnds_When_Trimming) {
    // Bytes of 0x80 and above are letters, not blanks, whatever the signedness of char.
    EXPECT_EQ(CleanDomainLine(Utf16ToCp1251(u"я.я")), Utf16ToCp1251(u"я.я"));
}

}  // namespace
}  // namespace vantle
