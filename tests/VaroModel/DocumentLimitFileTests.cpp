// The size limit that saving and opening share, and saving a document to a file: the file is
// complete or not there, and an earlier file of its name survives a failed save.

#include "GuidUtils.h"
#include "IDocument.h"
#include "IGenericElement.h"
#include "IGraphicsElementShape.h"
#include "IGraphicsNode.h"
#include "IModelView.h"
#include "Made.h"
#include "SafeFileWriter.h"
#include "Utf8.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

namespace varo::test
{
    namespace
    {
        namespace fs = std::filesystem;

        // A family document of some kilobytes: its size grows with the model views it holds.
        OwnerPtr<IDocument> MakeDocument(int views)
        {
            // The document is built afresh by each call, so two calls with different counts give
            // independent documents: the tests use 5, 40, 50 and 200 views.
            OwnerPtr<IDocument> doc = Made(IDocument::CreateFamilyDocument(L"窗 Window"));
            for (int i = 0; i < views; ++i)
                Made(IModelView::Create(doc.get(), L"视图 " + std::to_wstring(i), BuiltInViewType::FloorPlan));
            return doc;
        }

        // A document of some megabytes, saved in several pieces of more than a megabyte each: many
        // model views with long names, and elements whose polylines lie at all kinds of offsets
        // in the pieces (their points are stored aligned).
        OwnerPtr<IDocument> MakeLargeDocument()
        {
            OwnerPtr<IDocument> doc = Made(IDocument::CreateFamilyDocument(L"窗 Window"));
            // The counts make the size: 1500 views with names of more than 1500 characters hold
            // over 2,250,000 characters. The large save test asserts that the result is over 4
            // MiB, so lowering either count can break that precondition.
            const std::wstring longName(1500, L'视');
            for (int i = 0; i < 1500; ++i)
                Made(IModelView::Create(doc.get(), longName + std::to_wstring(i), BuiltInViewType::FloorPlan));
            for (int i = 0; i < 300; ++i)
            {
                OwnerPtr<IGraphicsElementShape> shape = Made(IGraphicsElementShape::Create());
                OwnerPtr<IGraphicsNode> node = Made(IGraphicsNode::Create());
                // The point count runs from 100 to 106 and back, so that successive polylines
                // differ in length and shift what follows them. For i = 3 there are 103 points,
                // all of them at (3, 0.5, -3).
                node->SetPolylinePoints(std::vector<Vector3d>(size_t(100 + i % 7), Vector3d(i, 0.5, -i)));
                shape->AddChild(std::move(node));
                // Create gives a plain pointer, not an owner, so there is nothing to keep here:
                // the element is reached through the document. The shape is moved in last, already
                // holding its node.
                Made(IGenericElement::Create(doc.get(), {}, GuidUtils::GetInvalid(), ElementCreationOptions::Normal,
                                             GuidUtils::GetInvalid(), true))
                    ->GetElementShapeComponentFw()
                    ->SetShape(std::move(shape));
            }
            return doc;
        }

        // Reads the raw bytes of a file for comparison. A file that can't be opened gives an empty
        // vector rather than an exception, so a missing file shows up as a mismatch with the
        // expected bytes.
        std::vector<char> ReadAll(const fs::path& path)
        {
            // Binary mode keeps Windows from translating line ends, and the stream buffer
            // iterators below don't skip whitespace; either would change the bytes compared.
            std::ifstream in(path, std::ios::binary);
            return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }

        // Owns one folder for the length of a test. The tests declare it before their documents
        // and writers, so it is destroyed after them, when the files in it are closed and can be
        // removed on Windows too.
        class TempFolder
        {
        public:
            // A folder no other test process uses: test processes of several builds may run at
            // once, so the name is random and the folder is made only where none was (a name
            // that other processes could compute would let one remove the other's files).
            TempFolder()
            {
                std::random_device random;
                const fs::path temp = fs::temp_directory_path();
                // Ends at the first folder made. The cap of 100 attempts keeps a temporary path
                // that can't be written from looping for good.
                for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt)
                {
                    const fs::path path =
                        temp / ("zt-document-file-" + std::to_string(random()) + "-" + std::to_string(random()));
                    std::error_code ec;
                    // create_directory returns true only if it made the folder; for one that
                    // exists it returns false without an error. So m_path is set only for a folder
                    // of this object's own, which the destructor may then delete whole.
                    if (fs::create_directory(path, ec))
                        m_path = path;
                }
                // A constructor can't use the ASSERT macros, which return from the function, so a
                // failure is recorded here and the test runs on with an empty path.
                EXPECT_FALSE(m_path.empty()) << "no temporary folder could be made";
            }
            ~TempFolder()
            {
                // The overload with an error code keeps the destructor from throwing when
                // something in the folder can't be removed.
                std::error_code ec;
                if (!m_path.empty())
                    fs::remove_all(m_path, ec);
            }
            const fs::path& Path() const { return m_path; }
            // The names of the files in the folder.
            std::vector<std::string> Files() const
            {
                std::vector<std::string> names;
                // The order of the entries is unspecified. The callers expect one name or none, so
                // they need no sorting; a test with several files would have to sort.
                for (const auto& entry : fs::directory_iterator(m_path))
                    names.push_back(entry.path().filename().string());
                return names;
            }

        private:
            fs::path m_path;
        };

        // Gives a path in the form the document and writer calls take. The tests that look for a
        // path in an error text widen it in the same way, so the two can be compared.
        std::wstring Wide(const fs::path& path)
        {
            return Utf8::Widen(path.string());
        }
    } // namespace

    // Takes the exact size of one document and then moves the limit around it, checking that
    // saving and opening give the same verdict for each limit.
    TEST(DocumentLimit, SavingRefusesWhatOpeningWithTheSameLimitWouldRefuse)
    {
        OwnerPtr<IDocument> doc = MakeDocument(40);
        std::vector<char> bytes;
        std::wstring error;
        ASSERT_TRUE(doc->SaveToBytes(bytes, error)) << Utf8::Narrow(error);
        const uint64_t size = bytes.size();

        struct Case
        {
            uint64_t limit;
            bool fits;
        };
        // A limit equal to the size still fits, and one byte less is refused, so the limit is
        // inclusive. The smaller two check refusals far below the size, where much of the document
        // is still to come.
        for (const Case& c : {Case{size, true}, Case{size - 1, false}, Case{size / 2, false}, Case{16, false}})
        {
            SCOPED_TRACE(c.limit);
            DocumentFileOptions options;
            options.maxDocumentBytes = c.limit;
            // The vector starts with a byte in it, so that finding it empty after a refusal shows
            // that the save cleared it.
            std::vector<char> saved = {'x'};
            const bool savedOk = doc->SaveToBytes(saved, error, options);
            EXPECT_EQ(savedOk, c.fits) << Utf8::Narrow(error);
            // The full bytes are opened for each limit, so a refusal comes from the limit and not
            // from a document cut short.
            OwnerPtr<IDocument> opened = IDocument::OpenFromBytes(bytes.data(), bytes.size(), error, options);
            EXPECT_EQ(static_cast<bool>(opened), c.fits) << Utf8::Narrow(error);
            // A limit that fits must not change what is written: the bytes equal those saved with
            // the default options.
            if (c.fits)
                EXPECT_EQ(saved, bytes);
            else
            {
                EXPECT_TRUE(saved.empty());
                // At this point the error text is the one from opening, which was the last call to
                // set it.
                EXPECT_NE(error.find(L"more bytes than a document may have"), std::wstring::npos)
                    << Utf8::Narrow(error);
                // Saved once more because opening has overwritten the error text of the first
                // save. For the limit 16 the message must contain "larger than the 16 bytes".
                doc->SaveToBytes(saved, error, options);
                EXPECT_NE(error.find(L"larger than the " + std::to_wstring(c.limit) + L" bytes"), std::wstring::npos)
                    << Utf8::Narrow(error);
            }
        }
    }

    TEST(DocumentSaveToFile, TheFileHoldsTheSavedBytesAndOpensAgain)
    {
        TempFolder folder;
        OwnerPtr<IDocument> doc = MakeDocument(5);
        // The name has a character outside ASCII, so the save also goes through the conversion of
        // such a path.
        const fs::path file = folder.Path() / "窗.zfam";
        std::wstring error;
        uint64_t written = 0;
        ASSERT_TRUE(doc->SaveToFile(Wide(file), error, DocumentFileOptions(), &written)) << Utf8::Narrow(error);
        std::vector<char> bytes;
        ASSERT_TRUE(doc->SaveToBytes(bytes, error));
        EXPECT_EQ(ReadAll(file), bytes);
        EXPECT_EQ(written, bytes.size());
        // The file was just shown to hold these same bytes, so opening them stands for opening the
        // file's contents.
        EXPECT_TRUE(IDocument::OpenFromBytes(bytes.data(), bytes.size(), error)) << Utf8::Narrow(error);
        // Saving again replaces the file; no temporary file stays behind.
        OwnerPtr<IDocument> bigger = MakeDocument(50);
        ASSERT_TRUE(bigger->SaveToFile(Wide(file), error)) << Utf8::Narrow(error);
        ASSERT_TRUE(bigger->SaveToBytes(bytes, error));
        EXPECT_EQ(ReadAll(file), bytes);
        // A temporary file left by either save would appear as a second name.
        EXPECT_EQ(folder.Files(), std::vector<std::string>{file.filename().string()});
    }

    TEST(DocumentSaveToFile, AFailedSaveLeavesNoPartialFileAndKeepsTheEarlierOne)
    {
        TempFolder folder;
        const fs::path file = folder.Path() / "window.zfam";
        {
            // The inner block closes the stream, which flushes it, before the file is read back
            // below.
            std::ofstream earlier(file, std::ios::binary);
            earlier << "earlier";
        }
        // What the file holds before the failures; it is compared once at the end, after all the
        // failed saves, so none of them may have touched it.
        const std::vector<char> earlier = ReadAll(file);
        OwnerPtr<IDocument> doc = MakeDocument(200);
        std::wstring error;

        // Over the limit: refused before anything is written.
        DocumentFileOptions small;
        small.maxDocumentBytes = 1000;
        EXPECT_FALSE(doc->SaveToFile(Wide(file), error, small));
        EXPECT_NE(error.find(L"larger than the 1000 bytes"), std::wstring::npos) << Utf8::Narrow(error);

        // A folder that is not there (under a regular file, which stops root as well).
        const fs::path underFile = file / "window.zfam";
        EXPECT_FALSE(doc->SaveToFile(Wide(underFile), error));
        EXPECT_NE(error.find(Utf8::Widen(underFile.string())), std::wstring::npos) << Utf8::Narrow(error);
        // The expected reason comes from the standard library's text for the error number, so the
        // test doesn't depend on the platform's wording. For a file used as a folder Windows
        // reports ENOENT and POSIX systems ENOTDIR.
        EXPECT_NE(error.find(Utf8::Widen(std::generic_category().message(
#ifdef _WIN32
                      ENOENT
#else
                      ENOTDIR
#endif
                      ))),
                  std::wstring::npos)
            << Utf8::Narrow(error);
        EXPECT_FALSE(SafeFileWriter::CanWriteIn(Wide(file), error));

#ifndef _WIN32
        // The disk fills up while the file is written: writes past a file size limit fail with
        // the system's reason, as on a full disk.
        std::vector<char> bytes;
        ASSERT_TRUE(doc->SaveToBytes(bytes, error));
        // The document must be larger than the file size limit set below, or the write would
        // succeed and the test would show nothing.
        ASSERT_GT(bytes.size(), 4096u);
        rlimit before{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        // By default SIGXFSZ ends the process. With the signal ignored, the write past the limit
        // fails with EFBIG instead, which the save can report.
        void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = before;
        // Only the soft limit is lowered. The hard limit stays as it was, so an unprivileged
        // process can raise the soft one again afterwards.
        limited.rlim_cur = 4096;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        // The result is kept and checked only after the limit and the signal handler are put back:
        // both hold for the whole process, and would also affect test output written to a file.
        const bool saved = doc->SaveToFile(Wide(file), error);
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previous);
        EXPECT_FALSE(saved);
        EXPECT_NE(error.find(L"writing: " + Utf8::Widen(std::generic_category().message(EFBIG))), std::wstring::npos)
            << Utf8::Narrow(error);
#endif
        EXPECT_EQ(ReadAll(file), earlier);
        EXPECT_EQ(folder.Files(), std::vector<std::string>{"window.zfam"});
    }

    // Saves a document large enough to be written in several pieces, with limits at and below its
    // size and then with a failing write, and looks at the folder after each save.
    TEST(DocumentSaveToFile, ALargeDocumentIsWrittenInPiecesWholeOrNotAtAll)
    {
        TempFolder folder;
        const fs::path file = folder.Path() / "window.zfam";
        OwnerPtr<IDocument> doc = MakeLargeDocument();
        std::vector<char> bytes;
        std::wstring error;
        ASSERT_TRUE(doc->SaveToBytes(bytes, error)) << Utf8::Narrow(error);
        // 4 << 20 is 4,194,304 bytes. Without this size the save might need few pieces, and a
        // failure between pieces would not be tested.
        ASSERT_GT(bytes.size(), size_t(4) << 20);
        struct Case
        {
            uint64_t limit;
            bool saved;
        };
        // The order matters: the first case puts the full file in place, and the two refused saves
        // after it must leave that file alone. With size - 1 the document is over the limit by a
        // single byte.
        for (const Case c : {Case{bytes.size(), true}, Case{bytes.size() - 1, false}, Case{bytes.size() / 2, false}})
        {
            SCOPED_TRACE(c.limit);
            DocumentFileOptions options;
            options.maxDocumentBytes = c.limit;
            // Starts at 1, so that the 0 expected after a refusal proves that the save set it.
            uint64_t written = 1;
            EXPECT_EQ(doc->SaveToFile(Wide(file), error, options, &written), c.saved) << Utf8::Narrow(error);
            EXPECT_EQ(written, c.saved ? bytes.size() : 0u);
            if (!c.saved)
            {
                EXPECT_NE(error.find(L"larger than the " + std::to_wstring(c.limit) + L" bytes"), std::wstring::npos)
                    << Utf8::Narrow(error);
            }
            // A refused save keeps the file saved before it.
            EXPECT_EQ(ReadAll(file), bytes);
            EXPECT_EQ(folder.Files(), std::vector<std::string>{"window.zfam"});
        }
#ifndef _WIN32
        // The disk fills up after some pieces are written: the system's reason, and still the
        // file saved before, with no temporary file left.
        rlimit before{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = before;
        // Half the size is more than 2 MiB, so the failure comes in the middle of the data rather
        // than at its first bytes.
        limited.rlim_cur = bytes.size() / 2;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        // Saved under a name not used so far, so a partial file would show in the folder listing
        // as other.zfam and a leftover temporary file under a name of its own.
        const bool saved = doc->SaveToFile(Wide(folder.Path() / "other.zfam"), error);
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previous);
        EXPECT_FALSE(saved);
        EXPECT_NE(error.find(L"writing: " + Utf8::Widen(std::generic_category().message(EFBIG))), std::wstring::npos)
            << Utf8::Narrow(error);
        EXPECT_EQ(folder.Files(), std::vector<std::string>{"window.zfam"});
#endif
    }

    // Opening from bytes serves as the reference: for each input the file must give the same
    // verdict and the same error text. The loop doesn't itself say which inputs have to open.
    TEST(DocumentOpenFromFile, OpensWhatTheBytesOpenAndRefusesWhatTheyRefuseWithTheSameError)
    {
        TempFolder folder;
        OwnerPtr<IDocument> doc = MakeLargeDocument();
        std::vector<char> saved;
        std::wstring error;
        ASSERT_TRUE(doc->SaveToBytes(saved, error)) << Utf8::Narrow(error);
        std::vector<char> cut(saved.begin(), saved.begin() + long(saved.size() / 2));
        std::vector<char> damaged = saved;
        // XOR with a value other than zero is sure to change the byte, whatever it was.
        damaged[saved.size() / 3] = static_cast<char>(damaged[saved.size() / 3] ^ 0x5A);
        // Drops the last 24 bytes, the length of one record: two 4-byte and two 8-byte fields, as
        // the memory tests write them.
        std::vector<char> noEnd(saved.begin(), saved.end() - 24);
        const std::string noise = "VDOC not a document at all";
        struct Case
        {
            const char* name;
            std::vector<char> bytes;
        };
        for (const Case& c :
             {Case{"saved", saved}, Case{"cut in the middle", cut}, Case{"a damaged byte", damaged},
              Case{"no end record", noEnd}, Case{"noise", {noise.begin(), noise.end()}}, Case{"empty", {}}})
        {
            SCOPED_TRACE(c.name);
            const fs::path file = folder.Path() / "window.zfam";
            {
                // Each case overwrites the same file. The block closes the stream, so that the
                // bytes are on their way to the file system before it is opened for reading.
                std::ofstream out(file, std::ios::binary | std::ios::trunc);
                out.write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
            }
            std::wstring fromBytes;
            std::wstring fromFile;
            OwnerPtr<IDocument> expected = IDocument::OpenFromBytes(c.bytes.data(), c.bytes.size(), fromBytes);
            OwnerPtr<IDocument> opened = IDocument::OpenFromFile(Wide(file), fromFile);
            EXPECT_EQ(bool(opened), bool(expected));
            // Compared on success as well as on failure, so the two ways must also agree in what
            // they leave in the error text. Narrowing makes a mismatch readable in the output.
            EXPECT_EQ(Utf8::Narrow(fromFile), Utf8::Narrow(fromBytes));
            if (opened && expected)
            {
                std::vector<char> again;
                ASSERT_TRUE(opened->SaveToBytes(again, error));
                // Whichever case opens, saving it again must give the undamaged bytes, so a
                // damaged input that opened with altered content would fail here.
                EXPECT_TRUE(again == saved);
            }
        }

        // A file over the limit, and one that is not there.
        const fs::path file = folder.Path() / "window.zfam";
        {
            // The last case left the file empty, so the full bytes are written again for the limit
            // to be what refuses them.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(saved.data(), static_cast<std::streamsize>(saved.size()));
        }
        DocumentFileOptions small;
        small.maxDocumentBytes = saved.size() - 1;
        EXPECT_FALSE(IDocument::OpenFromFile(Wide(file), error, small));
        EXPECT_NE(error.find(L"more bytes than a document may have"), std::wstring::npos) << Utf8::Narrow(error);
        const fs::path missing = folder.Path() / "missing.zfam";
        EXPECT_FALSE(IDocument::OpenFromFile(Wide(missing), error));
        EXPECT_NE(error.find(Utf8::Widen(missing.string())), std::wstring::npos) << Utf8::Narrow(error);
        EXPECT_NE(error.find(Utf8::Widen(std::generic_category().message(ENOENT))), std::wstring::npos)
            << Utf8::Narrow(error);
    }

    // Takes a writer through its states: idle, writing after Begin, and idle again after Commit.
    TEST(SafeFileWriterPieces, TheFileHoldsThePiecesOnlyOnceCommitted)
    {
        TempFolder folder;
        const fs::path file = folder.Path() / "pieces.bin";
        std::wstring error;
        {
            SafeFileWriter writer;
            // Before Begin there is no file to add to, so both calls must fail and leave the
            // writer usable for the Begin that follows.
            EXPECT_FALSE(writer.Append("x", 1, error));
            EXPECT_FALSE(writer.Commit(error));
            ASSERT_TRUE(writer.Begin(Wide(file), error)) << Utf8::Narrow(error);
            EXPECT_TRUE(writer.IsWriting());
            // An empty piece is accepted and adds nothing. strlen leaves out the terminating zero,
            // so the four pieces make the 18 bytes of "first second third".
            for (const char* piece : {"first ", "", "second ", "third"})
                ASSERT_TRUE(writer.Append(piece, std::strlen(piece), error)) << Utf8::Narrow(error);
            EXPECT_FALSE(fs::exists(file)); // not before the commit
            ASSERT_TRUE(writer.Commit(error)) << Utf8::Narrow(error);
            EXPECT_FALSE(writer.IsWriting());
            // A commit ends the writing: a further piece needs a new Begin.
            EXPECT_FALSE(writer.Append("x", 1, error));
        }
        const std::string text = "first second third";
        EXPECT_EQ(ReadAll(file), std::vector<char>(text.begin(), text.end()));
        // A writer given up (destroyed, or begun again) before its commit leaves the file as it was
        // and no temporary file.
        {
            SafeFileWriter writer;
            ASSERT_TRUE(writer.Begin(Wide(file), error));
            ASSERT_TRUE(writer.Append("other", 5, error));
            // The second Begin gives up the first file, whose five bytes were not committed; the
            // end of the block then gives up the second one by destroying the writer.
            ASSERT_TRUE(writer.Begin(Wide(folder.Path() / "second.bin"), error));
            ASSERT_TRUE(writer.Append("other", 5, error));
        }
        EXPECT_EQ(ReadAll(file), std::vector<char>(text.begin(), text.end()));
        // Neither second.bin nor a temporary file may be here, as neither writing was committed.
        EXPECT_EQ(folder.Files(), std::vector<std::string>{"pieces.bin"});
        // No folder to write in.
        SafeFileWriter writer;
        EXPECT_FALSE(writer.Begin(Wide(folder.Path() / "missing" / "x.bin"), error));
        EXPECT_NE(error.find(L"making a temporary file"), std::wstring::npos) << Utf8::Narrow(error);
        // A failed Begin leaves the writer idle, not half begun.
        EXPECT_FALSE(writer.IsWriting());
    }

    TEST(DocumentSaveToFile, AWritableFolderIsToldFromOneThatIsNot)
    {
        TempFolder folder;
        std::wstring error;
        EXPECT_TRUE(SafeFileWriter::CanWriteIn(Wide(folder.Path()), error)) << Utf8::Narrow(error);
        // Finding out whether a folder can be written in must leave nothing behind in it.
        EXPECT_TRUE(folder.Files().empty());
        EXPECT_FALSE(SafeFileWriter::CanWriteIn(Wide(folder.Path() / "missing"), error));
        EXPECT_NE(error.find(L"no file can be made in the folder"), std::wstring::npos);
    }
} // namespace varo::test
