// SPDX-License-Identifier: MIT
#include "core/files/encode_run.hpp"

#include "core/cipher/transform.hpp"
#include "core/disk/file_io.hpp"
#include "core/disk/staged_file.hpp"
#include "core/disk/writeback.hpp"

#include <algorithm>

namespace anshou {

EncodeOutcome EncodeFile(const std::filesystem::path& chosen, const std::vector<QuestionEntry>& entries,
                         const AnswerKey& key, const RunControl& control) {
    // Only a regular file opens for reading: a device or a pipe has no fixed
    // bytes to encode.
    File source = File::open(chosen, File::Mode::Read);
    const FileStamp atStart = source.stamp();
    const auto questionFile = questionFilePathFor(chosen);
    const auto encodedFile = encodedFilePathFor(chosen);
    checkQuestionFileSize(questionFile, entries);

    // Both outputs are checked before either working file is made. Each
    // destructor removes its working file unless it was put in place.
    checkReplaceable(encodedFile);
    StagedFile questions = StagedFile::create(questionFile);
    StagedFile encoded = StagedFile::createBeside(questions, encodedFile);
    EncodeOutcome outcome;
    discardOnFailure({&encoded, &questions}, [&] {
        // A disk too full for the encoded file fails here, before anything
        // is written.
        reserveRoom(encoded.file(), static_cast<std::uint64_t>(std::max<std::int64_t>(atStart.size, 0)));
        writeQuestions(questions.file(), entries);
        TransformFile(source, encoded.file(), key, control);
        // Read to its end; a file that changed meanwhile gave bytes of no
        // single version of it.
        source.checkUnchangedSince(atStart);
        source.close();
        questions.finish();
        encoded.finish();
        control.checkStop();
        // The encoded file goes first and the question file last, so the
        // question file, which is what a person opens to restore, is what
        // completes the pair. Both or neither: the earlier encoded file
        // stays aside until the question file is in place.
        outcome.earlierLeftBeside = commitPair(encoded, questions).earlierLeftBeside;
    });
    questions.flushFolder();
    return outcome;
}

}  // namespace anshou
