// Arbitrary bytes as a cartridge file, read as the ROM browser reads it (the
// header only) and then as the load command does (the data too). Besides
// memory errors it checks what every caller relies on: the image is sized
// by the header and holds the file's bytes, zeros past a short file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cartridge/ines.h"
#include "harness.h"

namespace {

bool SignatureValid(const uint8_t* data, size_t size) {
    return size >= 4 && std::memcmp(data, "NES\x1A", 4) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFile file("quillaro-ines-fuzz");
    file.Set(data, size);
    ROM_Folder.clear();
    ROM_FileName = "FUZZ.NES";
    ROM_OpenPath = file.Path();

    const bool valid = SignatureValid(data, size);
    const auto header = [&](size_t i) { return i < size ? data[i] : uint8_t{0}; };
    const int32_t imageBytes = (header(5) + 2 * header(4)) * 8192;

    ROM_Image.assign(3, 0xAB);
    if (ROM_ReadImage(false) != valid) FuzzFault("header read result");
    if (ROM_Image.size() != 3 || ROM_Image[0] != 0xAB) FuzzFault("header read changed the image");
    if (ROM_ImageBytes != imageBytes) FuzzFault("image size");
    if (ROM_DataLength != static_cast<int32_t>(size) - 16) FuzzFault("data length");

    if (ROM_ReadImage(true) != valid) FuzzFault("full read result");
    if (ROM_Image.size() != static_cast<size_t>(imageBytes)) FuzzFault("image not sized by header");
    // The file's data bytes, then zeros up to the size the header announces.
    static const std::vector<uint8_t> zeros(6266880, 0);
    const size_t held = std::min(ROM_Image.size(), size > 16 ? size - 16 : 0);
    if (held && std::memcmp(ROM_Image.data(), data + 16, held) != 0) FuzzFault("image bytes");
    if (ROM_Image.size() > held &&
        std::memcmp(ROM_Image.data() + held, zeros.data(), ROM_Image.size() - held) != 0)
        FuzzFault("image not zero past the end of the file");
    if (valid) {
        if (ROM_Mapper < 0 || ROM_Mapper > 495) FuzzFault("mapper out of range");
        if (ROM_Title.find_first_of(std::string("\0\n\r", 3)) != std::string::npos)
            FuzzFault("title not cut");
    }

    // The same bytes in memory give the same fields as the file.
    const std::vector<uint8_t> image = std::move(ROM_Image);
    const std::string title = ROM_Title;
    const int32_t dataLength = ROM_DataLength;
    const int16_t mapper = ROM_Mapper;
    ROM_Mapper = -1;
    if (ROM_ParseImage({data, size}, true) != valid) FuzzFault("result on bytes");
    if (ROM_Image != image || ROM_Title != title || ROM_DataLength != dataLength ||
        (valid && ROM_Mapper != mapper))
        FuzzFault("bytes and file differ");
    return 0;
}
