// Reads the factory of the built module directly through the VST3 interfaces, the way a host's
// scanner does, and checks the published classes and their identifiers byte for byte.
#include "Vst3Module.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>

namespace
{
using namespace Steinberg;

using Cid = std::array<unsigned char, 16>;

// Packs four 32-bit words most significant byte first: w1 = 0xABCDEF01 gives bytes AB CD EF 01.
// Every class shares the last two words, so only w1 and w2 tell the classes apart.
Cid makeCid(uint32 w1, uint32 w2)
{
    const uint32 words[] = {w1, w2, 0x566C6D6F /* 'Vlmo' */, 0x56736E64 /* 'Vsnd' */};
    Cid cid{};
    for (size_t w = 0; w < 4; ++w)
        for (size_t b = 0; b < 4; ++b)
            cid[w * 4 + b] = static_cast<unsigned char>(words[w] >> (24 - 8 * b));
    return cid;
}

// Copies the 16 bytes of a TUID into an array, which std::map can order and gtest can compare and
// print.
Cid toCid(const TUID tuid)
{
    Cid cid{};
    std::memcpy(cid.data(), tuid, cid.size());
    return cid;
}
} // namespace

TEST(ModuleFactory, PublishesThreeClassesWithTheirIdentifiers)
{
    Vst3Module module;
    ASSERT_NE(module.handle, nullptr) << dlerror();
    ASSERT_NE(module.factory, nullptr);
    // ModuleEntry and ModuleExit are the entry points a Linux VST3 host calls after dlopen, so the
    // module must export both.
    ASSERT_NE(dlsym(module.handle, "ModuleEntry"), nullptr);
    ASSERT_NE(dlsym(module.handle, "ModuleExit"), nullptr);

    PFactoryInfo info{};
    ASSERT_EQ(module.factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Velmora");
    EXPECT_STREQ(info.email, "");
    EXPECT_GT(std::strlen(info.url), 0u);
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);

    IPluginFactory2* factory2 = nullptr;
    // getClassInfo2, which carries subcategories, version and SDK version, is only on
    // IPluginFactory2; queryInterface adds a reference that the release at the end gives back.
    ASSERT_EQ(module.factory->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&factory2)),
              kResultOk);
    ASSERT_NE(factory2, nullptr);

    struct Expected
    {
        Cid cid;
        const char* category;
        const char* subCategories;
    };
    // Hosts find classes by identifier; the order of publication is the framework's.
    const Expected expected[] = {
        {makeCid(0xABCDEF01, 0xC0DEF00D), "Plugin Compatibility Class", ""},
        {makeCid(0xABCDEF01, 0x9182FAEB), "Audio Module Class", "Fx"},
        {makeCid(0xABCDEF01, 0x1234ABCD), "Component Controller Class", "Fx"},
    };

    ASSERT_EQ(module.factory->countClasses(), 3);
    // Keyed by identifier, so two classes sharing an identifier would collapse into one entry, and
    // one of the expected lookups below would then fail.
    std::map<Cid, PClassInfo2> published;
    for (int32 i = 0; i < 3; ++i)
    {
        PClassInfo2 classInfo{};
        ASSERT_EQ(factory2->getClassInfo2(i, &classInfo), kResultOk);
        published[toCid(classInfo.cid)] = classInfo;
    }

    for (const auto& e : expected)
    {
        const auto found = published.find(e.cid);
        ASSERT_NE(found, published.end()) << e.category;
        const auto& classInfo = found->second;
        EXPECT_STREQ(classInfo.category, e.category);
        EXPECT_STREQ(classInfo.name, "Velmora Sondrel");
        EXPECT_STREQ(classInfo.subCategories, e.subCategories);
        EXPECT_STREQ(classInfo.vendor, "Velmora");
        EXPECT_STREQ(classInfo.version, "0.1.0");
        EXPECT_STREQ(classInfo.sdkVersion, "VST 3.7.12");
        EXPECT_EQ(classInfo.cardinality, PClassInfo::kManyInstances);
        EXPECT_EQ(classInfo.classFlags, 0u);
    }

    // The audio component's identifier as hosts store it in their projects.
    const Cid component = {0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB,
                           0x56, 0x6C, 0x6D, 0x6F, 0x56, 0x73, 0x6E, 0x64};
    // Ties makeCid's byte order to the literal bytes, so a change in how the words are packed
    // fails here as well as in the lookups above.
    EXPECT_EQ(expected[1].cid, component);
    factory2->release();
}
