// Exceptions: TRY/CATCH ownership (freed at the end of the block unless passed on), Delete, the
// throw helpers, and the texts of the causes.
#include <gtest/gtest.h>

#include <string>

#include "afx.h"

namespace {

// Checks who frees an exception on each way out of a TRY block, and what the exception classes
// report about themselves. The ownership tests throw CCountedException, whose constructor and
// destructor keep g_live in step with the objects alive. The fixture clears the count before a
// test and expects zero after it, so a missed or doubled free fails even where the test body
// checks nothing. The other tests cover the throw helpers, cause numbers, message texts and the
// message box handler.
int g_live = 0;

class CCountedException : public CUserException {
public:
    explicit CCountedException(int id) : id(id) { ++g_live; }
    ~CCountedException() override { --g_live; }
    int id;
};

class ExceptionTest : public ::testing::Test {
protected:
    void SetUp() override { g_live = 0; }
    // Above zero means an exception was leaked, below zero that one was destroyed twice.
    void TearDown() override { EXPECT_EQ(g_live, 0); }
};

TEST_F(ExceptionTest, CatchFreesTheExceptionAtTheEndOfTheBlock) {
    int caught = 0;
    TRY {
        THROW(new CCountedException(1));
    }
    CATCH(CCountedException, e) {
        caught = e->id;
        // The object is still alive inside the block, so its fields can be read; END_CATCH is what
        // frees it.
        EXPECT_EQ(g_live, 1);
    }
    END_CATCH
    EXPECT_EQ(caught, 1);
    EXPECT_EQ(g_live, 0);

    // An explicit Delete inside the block is safe too.
    TRY {
        THROW(new CCountedException(2));
    }
    CATCH_ALL(e) {
        // The end of the block must notice that the object is already gone. A second free would
        // take the count to -1 and fail in TearDown.
        e->Delete();
    }
    END_CATCH_ALL
}

TEST_F(ExceptionTest, ThrowLastPassesTheSameExceptionOn) {
    CException* inner = nullptr;
    CException* outer = nullptr;
    TRY {
        TRY {
            THROW(new CCountedException(3));
        }
        CATCH(CUserException, e) {
            // Kept only to compare addresses: the outer block frees the object, so neither pointer
            // may be followed after it.
            inner = e;
            // Leaves the inner block without freeing, so the outer one receives a live object and
            // the count stays at 1.
            THROW_LAST();
        }
        END_CATCH
    }
    CATCH(CException, e) {
        outer = e;
        EXPECT_EQ(g_live, 1);
    }
    END_CATCH
    EXPECT_EQ(inner, outer);
}

TEST_F(ExceptionTest, ThrowingTheCaughtPointerAgainAlsoPassesItOn) {
    try {
        TRY {
            THROW(new CCountedException(4));
        }
        CATCH(CCountedException, e) {
            // Throwing the caught pointer by name must count as passing it on, or the outer catch
            // would receive a freed object.
            THROW(e);
        }
        END_CATCH
    } catch (CCountedException* e) {
        EXPECT_EQ(e->id, 4);
        // A plain C++ catch frees nothing by itself, so the exception has to be deleted by hand.
        e->Delete();
    }
}

TEST_F(ExceptionTest, AndCatchTakesTheFirstMatchingKind) {
    int which = 0;
    TRY {
        AfxThrowArchiveException(CArchiveException::badClass, "doc.ttl");
    }
    CATCH(CFileException, e) {
        which = 1;
    }
    // An archive exception is not a file exception, so the first handler is passed over, this one
    // runs and the catch-all after it does not.
    AND_CATCH(CArchiveException, e) {
        which = 2;
        EXPECT_EQ(e->m_cause, CArchiveException::badClass);
        EXPECT_STREQ(e->m_strFileName, "doc.ttl");
    }
    AND_CATCH_ALL(e) {
        which = 3;
    }
    END_CATCH_ALL
    EXPECT_EQ(which, 2);
}

TEST_F(ExceptionTest, ThrowHelpersAndKinds) {
    // Takes a plain function pointer, so the lambdas passed in cannot capture. The class is read
    // before Delete ends the object, and a thrower that throws nothing gives nullptr.
    auto kindOf = [](void (*thrower)()) -> CRuntimeClass* {
        CRuntimeClass* kind = nullptr;
        try {
            thrower();
        } catch (CException* e) {
            kind = e->GetRuntimeClass();
            e->Delete();
        }
        return kind;
    };
    EXPECT_EQ(kindOf([] { AfxThrowMemoryException(); }), RUNTIME_CLASS(CMemoryException));
    EXPECT_EQ(kindOf([] { AfxThrowUserException(); }), RUNTIME_CLASS(CUserException));
    EXPECT_EQ(kindOf([] { AfxThrowNotSupportedException(); }), RUNTIME_CLASS(CNotSupportedException));
    EXPECT_EQ(kindOf([] { AfxThrowFileException(CFileException::diskFull, 112, "a"); }),
              RUNTIME_CLASS(CFileException));
    EXPECT_EQ(kindOf([] { AfxThrowArchiveException(CArchiveException::endOfFile); }),
              RUNTIME_CLASS(CArchiveException));
    // The kinds without data share the simple base; those with data do not.
    for (CRuntimeClass* pClass : {RUNTIME_CLASS(CMemoryException), RUNTIME_CLASS(CUserException),
                                  RUNTIME_CLASS(CNotSupportedException)})
        EXPECT_TRUE(pClass->IsDerivedFrom(RUNTIME_CLASS(CSimpleException))) << pClass->m_lpszClassName;
    EXPECT_FALSE(RUNTIME_CLASS(CFileException)->IsDerivedFrom(RUNTIME_CLASS(CSimpleException)));

    // The memory exception exists once and Delete leaves it alone.
    CMemoryException* first = nullptr;
    CMemoryException* second = nullptr;
    try {
        AfxThrowMemoryException();
    } catch (CMemoryException* e) {
        first = e;
        e->Delete();
    }
    try {
        AfxThrowMemoryException();
    } catch (CMemoryException* e) {
        second = e;
        e->Delete();
    }
    // Both throws hand out the same object. Since Delete does not free it, the pointer is still
    // good for the next check.
    EXPECT_EQ(first, second);
    EXPECT_FALSE(first->m_bAutoDelete);

    // A local exception is not freed by Delete.
    CFileException local(CFileException::generic);
    // Needed for an object on the stack. Reading m_cause after Delete shows that it survived.
    local.m_bAutoDelete = FALSE;
    local.Delete();
    EXPECT_EQ(local.m_cause, CFileException::generic);
}

TEST_F(ExceptionTest, CausesNumberAsTheFrameworkDoes) {
    EXPECT_EQ(CFileException::none, 0);
    EXPECT_EQ(CFileException::badPath, 3);
    EXPECT_EQ(CFileException::sharingViolation, 11);
    EXPECT_EQ(CFileException::endOfFile, 14);
    EXPECT_EQ(CArchiveException::readOnly, 2);
    EXPECT_EQ(CArchiveException::endOfFile, 3);
    EXPECT_EQ(CArchiveException::badIndex, 5);
    EXPECT_EQ(CArchiveException::badClass, 6);
    EXPECT_EQ(CArchiveException::badSchema, 7);
    CFileException fresh;
    EXPECT_EQ(fresh.m_cause, CFileException::none);
    // The default is -1 because 0 is itself a system code, the one for success.
    EXPECT_EQ(fresh.m_lOsError, -1);
}

TEST_F(ExceptionTest, MessagesNameTheFileAndFitTheBuffer) {
    CFileException missing(CFileException::fileNotFound, 2, "C:\\a.txt");
    char buf[256];
    UINT help = 99;
    ASSERT_TRUE(missing.GetErrorMessage(buf, sizeof buf, &help));
    EXPECT_NE(std::string(buf).find("C:\\a.txt"), std::string::npos);
    // Room for four characters and the terminator: the message is cut to fit and the call still
    // succeeds.
    char tiny[5];
    ASSERT_TRUE(missing.GetErrorMessage(tiny, sizeof tiny));
    EXPECT_EQ(std::string(tiny).size(), 4u);

    CArchiveException eof(CArchiveException::endOfFile, "movie.kvl");
    ASSERT_TRUE(eof.GetErrorMessage(buf, sizeof buf));
    EXPECT_NE(std::string(buf).find("movie.kvl"), std::string::npos);

    CUserException user;
    // No text of its own means FALSE, and the buffer is emptied, so the message of the archive
    // exception above does not linger.
    EXPECT_FALSE(user.GetErrorMessage(buf, sizeof buf));
    EXPECT_STREQ(buf, "");
    CMemoryException memory;
    EXPECT_TRUE(memory.GetErrorMessage(buf, sizeof buf));
}

TEST_F(ExceptionTest, ReportErrorGoesToTheInstalledMessageBox) {
    // Static because the handler is a lambda without captures and can reach only variables of
    // static storage.
    static std::string shown;
    static UINT type = 0;
    AFX_PFN_MESSAGEBOX previous = AfxSetMessageBoxHandler([](LPCTSTR text, UINT t, UINT) {
        shown = text;
        type = t;
        return 7;
    });
    CArchiveException bad(CArchiveException::badSchema, "x.ttl");
    // The handler's return value comes back through ReportError unchanged.
    EXPECT_EQ(bad.ReportError(MB_ICONEXCLAMATION), 7);
    EXPECT_NE(shown.find("x.ttl"), std::string::npos);
    EXPECT_EQ(type, static_cast<UINT>(MB_ICONEXCLAMATION));
    CUserException user;
    user.ReportError();
    EXPECT_EQ(shown, "No error message is available.");
    // The handler is shared by the whole process, so the earlier one is put back for later tests.
    AfxSetMessageBoxHandler(previous);
}

}  // namespace
