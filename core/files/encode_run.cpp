#include "encode_run.hpp"

#include "file_io.hpp"
#include "staged_file.hpp"
#include "transform.hpp"

namespace anshou {

void EncodeFile(const std::filesystem::path& chosen, const std::vector<QuestionEntry>& entries,
                const AnswerKey& key, const RunControl& control) {
    // Only a regular file opens for reading: a device or a pipe has no fixed
    // bytes to encode.
    File source = File::open(chosen, File::Mode::Read);
    const auto questionFile = questionFilePathFor(chosen);
    const auto encodedFile = encodedFilePathFor(chosen);
    checkQuestionFileSize(questionFile, entries);
    checkReplaceable(encodedFile);  // before the question file's working file is made

    // Each destructor removes its working file unless it was put in place.
    StagedFile questions = StagedFile::create(questionFile);
    StagedFile encoded = StagedFile::create(encodedFile);
    writeQuestions(questions.file(), entries);
    TransformFile(source, encoded.file(), key, control);
    source.close();
    questions.finish();
    encoded.finish();
    control.checkStop();

    questions.checkStillReplaceable();
    encoded.checkStillReplaceable();
    // The encoded file goes first and the question file last, so the question
    // file, which is what a person opens to restore, is what completes the
    // pair: a first encoding never shows a question file whose encoded file
    // is missing, and the new data is in place before anything invites a
    // walk over it. A crash between the two renames leaves the new encoded
    // file beside the earlier question file, with the new questions still
    // in their working file.
    encoded.putInPlace();
    questions.putInPlace();
    syncDirectory(parentDirectory(encodedFile));
}

}  // namespace anshou
