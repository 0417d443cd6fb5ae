/*
 * Encodes straight into the final path without a temporary file, so a failure after RecreateEmpty
 * cannot bring back an earlier encoded file.
 */
#include "encode_run.hpp"

#include "file_io.hpp"
#include "question_file.hpp"
#include "transform.hpp"

#include <system_error>

namespace anshou {

void EncodeFile(const std::filesystem::path& chosen, const AnswerKey& key,
                const RunControl& control) {
    // Opened first, so a source that cannot be opened throws before the old encoded file is
    // touched.
    File source = File::open(chosen, File::Mode::Read);
    const auto encoded = encodedFilePathFor(chosen);
    File destination = RecreateEmpty(encoded);
    try {
        TransformFile(source, destination, key, control);
        source.close();
        destination.close();
    } catch (...) {
        destination = File();
        // With an error code, a failed removal does not throw and hide the original exception.
        std::error_code ignored;
        std::filesystem::remove(encoded, ignored);
        throw;
    }
}

}  // namespace anshou
