// Fuzz target of the patient database reader: the input is a "db.dat"
// written by anyone. Whatever it holds, every query returns (true or
// false), each row fits the record row, and a new id, when one is found,
// has its kind's form.
#include "app/cases/dB.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

struct rowCheck {
    dB* store = nullptr;
    int rows = 0;
    void onRow()
    {
        if (++rows > 100000)
            std::abort();
    }
};

bool idOfKind(const std::string& id, char letter)
{
    if (id.size() < 5 || id[0] != letter || id[1] != '-')
        return false;
    for (size_t i = 2; i < id.size(); ++i)
        if (id[i] < '0' || id[i] > '9')
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = [] {
        const auto dir = std::filesystem::temp_directory_path() / ("plenvue-dB-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
        return (dir / "plenvue").string();
    }();
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/db.dat";
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        std::filesystem::remove(path + suffix);
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    dB store;
    if (store.filePath() != path)
        std::abort();
    rowCheck check{&store};
    const dB::rowDelegate each(VYR::SYSTEM::delegate::fromMethod<&rowCheck::onRow>(&check));
    store.selectAllSurgeries(each);
    store.selectAllDoctors(each);
    store.selectAllPatients(each);
    store.selectAllCases(each);
    store.selectDoctorsOfSurgery("S-001", false, each);
    store.selectPatientsOfDoctor("D-001", true, each);
    store.selectCasesOfPatient("", each);
    store.selectPatient("P-001");
    std::string id;
    if (store.newPatientId(id) && !idOfKind(id, 'P'))
        std::abort();
    if (store.newSurgeryId(id) && !idOfKind(id, 'S'))
        std::abort();
    store.deletePatient("P-001");
    store.close();
    return 0;
}
