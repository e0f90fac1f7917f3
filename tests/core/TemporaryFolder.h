#pragma once

// Test support for everything that touches the file system: each test runs in a fresh folder
// below the system's temporary folder, with the working directory and every environment
// variable that names a user or data folder pointed inside it, so no test ever sees the real
// home. Everything is put back and removed afterwards.

#include "framework/core/File.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace testing_support
{

class TemporaryFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/rigvale-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        char cwd[4096];
        ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
        previousDirectory = cwd;

        std::filesystem::create_directories(root + "/home");
        std::filesystem::create_directories(root + "/work");
        setVariable("HOME", root + "/home");
        setVariable("XDG_CONFIG_HOME", root + "/home/.config");
        setVariable("RIGVALE_DOCUMENTS_DIR", root + "/documents");
        setVariable("RIGVALE_DATA_DIR", root + "/data");
        setVariable("TMPDIR", root + "/tmp");
        ASSERT_EQ(::chdir((root + "/work").c_str()), 0);
    }

    void TearDown() override
    {
        if (!previousDirectory.empty())
            (void)::chdir(previousDirectory.c_str());
        for (const auto& [name, value] : savedVariables)
        {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        if (!root.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        }
    }

    void setVariable(const std::string& name, const std::string& value)
    {
        remember(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }

    void unsetVariable(const std::string& name)
    {
        remember(name);
        ::unsetenv(name.c_str());
    }

    // An absolute path inside the test's folder.
    std::string path(const std::string& relative) const { return root + "/" + relative; }

    Ostrum::File file(const std::string& relative) const { return Ostrum::File(Ostrum::String::fromUTF8(path(relative).c_str())); }

    void writeBytes(const std::string& relative, const std::string& bytes) const
    {
        std::filesystem::create_directories(std::filesystem::path(path(relative)).parent_path());
        std::ofstream out(path(relative), std::ios::binary);
        out << bytes;
    }

    std::string readBytes(const std::string& relative) const
    {
        std::ifstream in(path(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void makeFolder(const std::string& relative) const { std::filesystem::create_directories(path(relative)); }

    std::vector<std::string> folderNames(const std::string& relative) const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path(relative)))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string root;

private:
    void remember(const std::string& name)
    {
        if (savedVariables.count(name) != 0)
            return;
        const char* value = std::getenv(name.c_str());
        savedVariables[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }

    std::string previousDirectory;
    std::map<std::string, std::optional<std::string>> savedVariables;
};

inline std::string text(const Ostrum::String& s) { return s.toStdString(); }

inline Ostrum::String str(const std::string& s) { return Ostrum::String::fromUTF8(s.c_str()); }

} // namespace testing_support
