// The cabinet manager over a folder of the generated cabinet packages: the names it serves, a
// package read once on its first request, packages missing or damaged at that request, and
// names that are no cabinet of the folder, which never reach the disk.
#include "Source/neural_mimeon/training/NeuralTraceCabinetManager.h"

#include "tests/core/TemporaryFolder.h"
#include "tests/training/TraceFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace
{
using namespace trace_test;
namespace fs = std::filesystem;

const std::string cali = "4x12 Cali V30 - Dyn 57";
const std::string openBack = "1x12 Open Back - Dyn 57";

// Reads the package as raw bytes: binary mode keeps the platform from translating line ends inside
// the archive. A file that cannot be opened gives an empty string rather than an error, so a
// caller has to check the size.
std::string installedPackage(const std::string& name)
{
    const std::string file = std::string(RIGVALE_BUILD_DATA_ROOT) + "/Korvane/Rigvale Sola/Resources/Cabinets/" + name + ".rvc";
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives every test its own folder with copies of two real packages, so a test may delete, damage
// or replace them without touching the installed files.
class CabinetManager : public testing_support::TemporaryFolderTest
{
protected:
    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        package = installedPackage(cali);
        // A fatal failure here keeps the test body from running, so a package that could not be
        // read shows up as that and not as a puzzling manager error.
        ASSERT_GT(package.size(), 1000u);
        writeBytes("cabinets/" + cali + ".rvc", package);
        writeBytes("cabinets/" + openBack + ".rvc", installedPackage(openBack));
    }

    // The manager takes its list of names when it is built, so files a test wants served must be
    // written before this call. The extension is passed without its dot.
    NeuralTraceCabinetManager make() { return NeuralTraceCabinetManager(str(path("cabinets")), str("rvc")); }

    // The bytes of the good package, which tests write again under other names.
    std::string package;
};
} // namespace

TEST_F(CabinetManager, ServesThePackageFilesOfItsFolderByName)
{
    // Four entries that must stay off the list: a hidden file, an extension in the wrong case,
    // another extension, and a folder whose name ends like a package.
    writeBytes("cabinets/.Hidden.rvc", package);
    writeBytes("cabinets/Upper.RVC", package);
    writeBytes("cabinets/Notes.txt", "not a cabinet");
    makeFolder("cabinets/Folder.rvc");
    const NeuralTraceCabinetManager manager = make();
    std::vector<std::string> names;
    for (const Ostrum::String& name : manager.getNames())
        names.push_back(text(name));
    // The names come in sorted order, "1x12" before "4x12", which puts the second one written at
    // index 0 and the first at index 1.
    EXPECT_EQ(names, (std::vector<std::string>{ openBack, cali }));
    EXPECT_EQ(manager.indexOfCabinet(str(cali)), 1);
    EXPECT_EQ(manager.indexOfCabinet(str("Upper")), -1);
}

TEST_F(CabinetManager, APackageIsReadOnceOnItsFirstRequest)
{
    NeuralTraceCabinetManager manager = make();
    const auto* set = manager.getCabinet(str(cali));
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(set->isUsable());
    // Later requests take the set already read: the file is not needed again.
    fs::remove(path("cabinets/" + cali + ".rvc"));
    // With the file deleted, the same pointer can only come from the set kept in memory.
    EXPECT_EQ(manager.getCabinet(str(cali)), set);
    const auto* other = manager.getCabinet(str(openBack));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, set);
    EXPECT_TRUE(manager.getCabinetStatus(str(cali)).ok);
}

TEST_F(CabinetManager, APackageMissingOrDamagedAtItsFirstRequestStaysUnavailable)
{
    struct Case
    {
        const char* name;
        bool present; // the file is there at the request (damaged), or gone
        // Left empty where only the failure matters and the message is not compared.
        const char* reason;
    };
    const Case cases[] = {
        { "Gone", false, "The cabinet package does not exist" },
        { "Damaged", true, "" },
    };
    for (const Case& c : cases)
        writeBytes(std::string("cabinets/") + c.name + ".rvc", package);
    writeBytes("cabinets/Damaged.rvc", package.substr(0, package.size() / 2)); // cut short: no archive directory
    NeuralTraceCabinetManager manager = make();
    // Removed only after the manager has listed it. Gone any earlier, the name would be unknown,
    // and the test would no longer reach the case of a listed file that is missing.
    fs::remove(path("cabinets/Gone.rvc"));

    for (const Case& c : cases)
    {
        EXPECT_EQ(manager.getCabinet(str(c.name)), nullptr) << c.name;
        const Ostrum::Result status = manager.getCabinetStatus(str(c.name));
        EXPECT_FALSE(status.ok) << c.name;
        if (*c.reason != 0)
        {
            EXPECT_EQ(text(status.message), c.reason);
        }
        // A good package there now is still not tried.
        writeBytes(std::string("cabinets/") + c.name + ".rvc", package);
        EXPECT_EQ(manager.getCabinet(str(c.name)), nullptr) << c.name;
    }
    EXPECT_NE(manager.getCabinet(str(cali)), nullptr) << "the other cabinets are served";
}

TEST_F(CabinetManager, ANameThatIsNoCabinetOfTheFolderNeverReachesTheDisk)
{
    // A good package outside the folder: a name that climbed out of it would find a readable file,
    // so a null answer means the name itself was refused.
    writeBytes("elsewhere/Real.rvc", package);
    NeuralTraceCabinetManager manager = make();
    writeBytes("cabinets/Late.rvc", package); // after the listing
    for (const std::string& name : { std::string("4x12 cali v30 - dyn 57"), std::string("Late"), std::string("../elsewhere/Real"),
                                     path("elsewhere/Real"), std::string() })
    {
        EXPECT_EQ(manager.getCabinet(str(name)), nullptr) << name;
        EXPECT_EQ(manager.indexOfCabinet(str(name)), -1) << name;
    }
    // Asking for unknown names, or adding a file later, has not lengthened the list.
    EXPECT_TRUE(manager.getNames().size() == 2);
}

TEST_F(CabinetManager, ConcurrencyRequestsFromTwoThreadsShareOneRead)
{
    NeuralTraceCabinetManager manager = make();
    const Ostrum::RadialIR4DCabinetProcessor::IRHandler* seen[2] = {};
    // Each thread writes its own element, so the array needs no lock, and the join below must come
    // before the other thread's element is read.
    std::thread other([&] { seen[1] = manager.getCabinet(str(cali)); });
    seen[0] = manager.getCabinet(str(cali));
    other.join();
    ASSERT_NE(seen[0], nullptr);
    // Two separate reads would have made two sets at different addresses.
    EXPECT_EQ(seen[0], seen[1]);
}
