#include "zidive/color/pdfcolor.h"

#include <gtest/gtest.h>

#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

CObjectPtr Name(const char* name) {
    return new CNameObject(name);
}

CObjectPtr Array(std::initializer_list<CObjectPtr> elements) {
    const CObjectPtr array(new CArrayObject);
    for (const CObjectPtr& element : elements) array->Add(element);
    return array;
}

CObjectPtr Dictionary(const char* key, const CObjectPtr& value) {
    const CObjectPtr dictionary(new CDictionaryObject);
    dictionary->AddEntry(key, value);
    return dictionary;
}

CObjectPtr Lookup(int size) {
    const std::string bytes(size, '\x7F');
    return new CStringObject(reinterpret_cast<const unsigned char*>(bytes.data()), size);
}

TEST(ColorSpace, FamiliesGiveTheirComponents) {
    const CObjectPtr icc3 = Dictionary("N", new CIntegerObject(3));
    const struct {
        const char* label;
        CObjectPtr value;
        int type;  // -1: no colour space
        int components;
    } cases[] = {
        {"gray", Name("DeviceGray"), CColorSpace::eDeviceGray, 1},
        {"abbreviated CMYK", Name("CMYK"), CColorSpace::eDeviceCMYK, 4},
        {"RGB in an array", Array({Name("DeviceRGB")}), CColorSpace::eDeviceRGB, 3},
        {"Lab", Array({Name("Lab"), Dictionary("Range", Array({}))}), CColorSpace::eLab, 3},
        {"ICC with N 3", Array({Name("ICCBased"), icc3}), CColorSpace::eICCBased, 3},
        {"ICC with N 2", Array({Name("ICCBased"), Dictionary("N", new CIntegerObject(2))}), -1, 0},
        {"ICC without stream", Array({Name("ICCBased")}), -1, 0},
        {"indexed", Array({Name("I"), Name("RGB"), new CIntegerObject(1), Lookup(6)}), CColorSpace::eIndexed,
         1},
        {"indexed over indexed",
         Array({Name("Indexed"),
                Array({Name("Indexed"), Name("DeviceGray"), new CIntegerObject(0), Lookup(1)}),
                new CIntegerObject(0), Lookup(1)}),
         -1, 0},
        {"indexed beyond 256 entries",
         Array({Name("Indexed"), Name("DeviceGray"), new CIntegerObject(256), Lookup(257)}), -1, 0},
        {"indexed without lookup", Array({Name("Indexed"), Name("DeviceGray"), new CIntegerObject(1)}), -1,
         0},
        {"separation", Array({Name("Separation"), Name("Spot"), Name("DeviceCMYK")}),
         CColorSpace::eSeparation, 1},
        {"DeviceN", Array({Name("DeviceN"), Array({Name("Cyan"), Name("Spot")}), Name("DeviceCMYK")}),
         CColorSpace::eDeviceN, 2},
        {"pattern", Name("Pattern"), -1, 0},
        {"unknown name", Name("DeviceRGBA"), -1, 0},
        {"no value", nullptr, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const ZAZ::CObjectPtr<CColorSpace> colorSpace = CColorSpace::Create(nullptr, c.value);
        if (c.type < 0) {
            EXPECT_EQ(colorSpace, nullptr);
            continue;
        }
        ASSERT_NE(colorSpace, nullptr);
        EXPECT_EQ(colorSpace->GetType(), c.type);
        EXPECT_EQ(colorSpace->GetComponentsPerPixel(), c.components);
    }
}

TEST(ColorSpace, IndexedSpaceKeepsItsBaseAndPaddedLookup) {
    const unsigned char bytes[] = {1, 2, 3, 4};
    const ZAZ::CObjectPtr<CColorSpace> indexed = CColorSpace::Create(
        nullptr,
        Array({Name("Indexed"), Name("DeviceRGB"), new CIntegerObject(1), new CStringObject(bytes, 4)}));
    ASSERT_NE(indexed, nullptr);
    EXPECT_STREQ(indexed->GetName(), "Indexed");
    EXPECT_EQ(indexed->GetBase()->GetType(), CColorSpace::eDeviceRGB);
    EXPECT_EQ(indexed->GetLookup(), (std::vector<unsigned char>{1, 2, 3, 4, 0, 0}));
    const ZAZ::CObjectPtr<CColorSpace> lab =
        CColorSpace::Create(nullptr, Array({Name("Lab"), Dictionary("Range", Array({}))}));
    EXPECT_STREQ(lab->GetName(), "Lab");
    EXPECT_NE(lab->GetDictionary().GetProxy()["Range"], nullptr);
}

}  // namespace
}  // namespace PDF
