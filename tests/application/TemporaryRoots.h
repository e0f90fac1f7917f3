#pragma once

#include <string>

// The application tests never touch the user's real folders: before any test runs, the Documents
// folder and the all-users data root are moved into a fresh temporary folder through
// RIGVALE_DOCUMENTS_DIR and RIGVALE_DATA_DIR (removed again when the test program ends).
namespace testing_roots
{
const std::string& documentsRoot();
const std::string& dataRoot();
} // namespace testing_roots
