#include "tests/application/TemporaryRoots.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace
{
struct Roots
{
    Roots()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "rigvale-application-tests-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary folder for the tests");
        base = pattern;
        documents = base + "/Documents";
        data = base + "/Data";
        std::filesystem::create_directories(documents);
        std::filesystem::create_directories(data);
        setenv("RIGVALE_DOCUMENTS_DIR", documents.c_str(), 1);
        setenv("RIGVALE_DATA_DIR", data.c_str(), 1);
    }

    ~Roots()
    {
        std::error_code ignored;
        std::filesystem::remove_all(base, ignored);
    }

    std::string base;
    std::string documents;
    std::string data;
};

Roots& roots()
{
    static Roots instance;
    return instance;
}

// Made during static initialisation, before main and so before any test asks for a folder.
const Roots& madeAtStart = roots();
} // namespace

namespace testing_roots
{
const std::string& documentsRoot() { return roots().documents; }

const std::string& dataRoot() { return roots().data; }
} // namespace testing_roots
