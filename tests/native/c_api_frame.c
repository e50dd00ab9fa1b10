/* The frame of the C interface as a C host sees it: the last error, handle
 * checks, start-up and version texts, encryption parameters, affine transforms
 * and quadrilateral lists. With the argument "threads" only the tests of
 * concurrent threads run (the ThreadSanitizer build runs those). */
#include <math.h>
#include <pthread.h>
#include <string.h>
#include <zlib.h>

#include "c_api_check.h"
#include "calvorin_gantrel_c.h"

/* Drives the library through its exported functions and checks each result, in many places
   together with the last error that the call left. The tests hand no data to one another, but
   those on the main thread share that thread's last error, so a test that depends on a known code
   sets it first. Helpers work out expected texts, hashes and mapped points independently of the
   library. Order matters in one place: TestVersion expects a library that has not been started, so
   no earlier test may call Qlx_Initialize. */
int g_failures;

/* ---- Helpers ------------------------------------------------------------- */

/* ASCII text as UTF-16 in out (room for its terminator). */
static unsigned short* Widen(const char* text, unsigned short* out) {
    size_t i = 0;
    /* The copy comes before the test for zero, so the terminator is written too and an empty text
       still yields one unit. The cast keeps a char above 127 from being sign-extended. */
    do out[i] = (unsigned char)text[i];
    while (text[i++] != 0);
    /* Returning out lets a call stand directly as an argument, while the caller's array keeps the
       text for later use. */
    return out;
}

/* Whether the UTF-16 text equals the ASCII text. */
static int WideEquals(const unsigned short* wide, const char* text) {
    size_t i = 0;
    /* A wide text shorter than the ASCII one fails at its own terminator, so the loop does not
       read beyond it. */
    for (; text[i] != 0; ++i)
        if (wide[i] != (unsigned char)text[i]) return 0;
    /* Both must end together: without this test "Own text 2" would pass as "Own text". */
    return wide[i] == 0;
}

/* The last error's message through the W variant equals text. */
static int LastMessageIs(const char* text) {
    unsigned short buffer[128];
    size_t length = Qlx_GetLastErrorMessageW(buffer, 128);
    /* Lengths count the terminator, hence the + 1. A message that does not fit gives 0, which can
       never match, and && then keeps the unfilled buffer from being read. */
    return length == strlen(text) + 1 && WideEquals(buffer, text);
}

/* ---- Last error ------------------------------------------------------------ */

static void* ReadFreshThreadError(void* result) {
    /* The thread only records what it saw; the checks run in the creating thread after the join. */
    size_t* out = result;
    out[0] = (size_t)Qlx_GetLastError();
    out[1] = Qlx_GetLastErrorMessageW(NULL, 0);
    return NULL;
}

static void TestFreshThread(void) {
    pthread_t thread;
    /* Both start values are wrong answers, so a thread that wrote nothing fails the checks below. */
    size_t result[2] = {99, 0};
    CHECK(pthread_create(&thread, NULL, ReadFreshThreadError, result) == 0);
    CHECK(pthread_join(thread, NULL) == 0);
    CHECK(result[0] == 0);
    /* 41 characters and the terminator. */
    CHECK(result[1] == 42); /* "The operation was completed successfully." */
}

static void TestCodeTexts(void) {
    static const struct {
        int code;
        const char* text;
    } cases[] = {
        {1, "The operation is not supported on this object"},
        {2, "The object is in an illegal state"},
        {3, "An illegal argument was passed"},
        {0, "Unknown error"},
        {7, "Unknown error"},
        {-1, "Unknown error"},
        {25, "Unknown error"},
        {10, "A generic error occurred."},
        {24, "An error occurred while processing an HTTP request."},
    };
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        /* A null message selects the library's own text for the code. Code 0 set this way reads
           "Unknown error", whereas a call that succeeds leaves the "completed successfully" text. */
        Qlx_SetLastErrorW(cases[i].code, NULL);
        /* The code is kept as given even when it has no text of its own, as with -1 or 25. */
        CHECK(Qlx_GetLastError() == cases[i].code);
        CHECK(LastMessageIs(cases[i].text));
    }
}

static void TestOwnTexts(void) {
    unsigned short wide[32];
    char narrow[32];
    Qlx_SetLastErrorW(2, Widen("Own text", wide));
    CHECK(Qlx_GetLastError() == 2);
    CHECK(LastMessageIs("Own text"));
    /* The narrow setter is read back through the narrow getter, and the wide pair above likewise;
       12 is 11 characters plus the terminator. */
    Qlx_SetLastErrorA(5, "Narrow text");
    CHECK(Qlx_GetLastError() == 5);
    CHECK(Qlx_GetLastErrorMessageA(narrow, sizeof narrow) == 12);
    CHECK(strcmp(narrow, "Narrow text") == 0);
}

static void TestMessageBuffers(void) {
    /* "Own text": 9 units with the terminator. */
    unsigned short wide[16];
    char narrow[16];
    Qlx_SetLastErrorA(3, "Own text");

    CHECK(Qlx_GetLastErrorMessageW(NULL, 0) == 9);
    CHECK(Qlx_GetLastErrorMessageW(wide, 9) == 9 && WideEquals(wide, "Own text"));
    /* A marker value: if the call that is one unit short wrote anything, the first unit would
       change. */
    wide[0] = 0xABCD;
    CHECK(Qlx_GetLastErrorMessageW(wide, 8) == 0);
    CHECK(wide[0] == 0xABCD);

    CHECK(Qlx_GetLastErrorMessageA(NULL, 0) == 9);
    CHECK(Qlx_GetLastErrorMessageA(narrow, 9) == 9 && strcmp(narrow, "Own text") == 0);
    /* The fill makes an overrun visible. Unlike the W variant, which refuses a short buffer with
       0, the A variant fills all 8 bytes and returns 8, so byte 8 must still be 'x'. */
    memset(narrow, 'x', sizeof narrow);
    CHECK(Qlx_GetLastErrorMessageA(narrow, 8) == 8);
    CHECK(memcmp(narrow, "Own text", 8) == 0 && narrow[8] == 'x'); /* unterminated */
    /* Reading leaves the error alone. */
    CHECK(Qlx_GetLastError() == 3);
}

static void TestSuccessReplacesFailure(void) {
    TQlxPdf_Encryption* encryption = QlxPdf_Encryption_NewA(NULL, NULL, 4);
    /* The && fixes the order: the getter runs first and the last error is read after it. Many
       checks below rely on this. */
    CHECK(QlxPdf_Encryption_GetPermissions(NULL) == 0 && Qlx_GetLastError() == 2);
    /* The successful call must reset the code 2 left by the line above to 0, not merely leave it
       alone. */
    CHECK(QlxPdf_Encryption_GetPermissions(encryption) == 4 && Qlx_GetLastError() == 0);
    CHECK(LastMessageIs("The operation was completed successfully."));
    Qlx_Release(encryption);
}

/* ---- Threads ---------------------------------------------------------------- */

enum { kRounds = 2000 };

static void* SetAndReadOwnError(void* argument) {
    int code = *(int*)argument;
    int i;
    char message[16];
    /* The argument is an array of two ints, the code to use and the mismatch count. Each thread
       gets its own array, so counting needs no lock. */
    int* mismatches = argument;
    for (i = 0; i < kRounds; ++i) {
        char expected[16];
        sprintf(expected, "thread %d", code);
        Qlx_SetLastErrorA(code, expected);
        /* "thread 11" and "thread 12" have the same length, so a message leaking from the other
           thread is caught by the text comparison and a leaking code by the first test. */
        if (Qlx_GetLastError() != code ||
            Qlx_GetLastErrorMessageA(message, sizeof message) != strlen(expected) + 1 ||
            strcmp(message, expected) != 0)
            ++mismatches[1];
    }
    return NULL;
}

static void TestErrorsPerThread(void) {
    int first[2] = {11, 0}, second[2] = {12, 0};
    pthread_t a, b;
    CHECK(pthread_create(&a, NULL, SetAndReadOwnError, first) == 0);
    /* Both threads are started before either is joined, so that their rounds can overlap. */
    CHECK(pthread_create(&b, NULL, SetAndReadOwnError, second) == 0);
    /* The joins must come before the counts are read, since the threads write them without
       synchronization. */
    CHECK(pthread_join(a, NULL) == 0 && pthread_join(b, NULL) == 0);
    CHECK(first[1] == 0);
    CHECK(second[1] == 0);
}

/* ---- Handles ------------------------------------------------------------------ */

static void TestInvalidHandles(void) {
    /* Integers cast to handles with no object behind them; the calls have to refuse them instead
       of following the pointer. */
    static const uintptr_t values[] = {0, 1, 4095};
    size_t i;
    for (i = 0; i < sizeof values / sizeof values[0]; ++i) {
        TQlxPdf_Encryption* invalid = (TQlxPdf_Encryption*)values[i];
        /* Clears the code of the previous round, so the 2 checked next must come from the call
           under test. */
        Qlx_SetLastErrorW(0, NULL);
        CHECK(QlxPdf_Encryption_GetPermissions(invalid) == 0);
        CHECK(Qlx_GetLastError() == 2);
        CHECK(!QlxPdf_Encryption_SetPermissions(invalid, 4) && Qlx_GetLastError() == 2);
        CHECK(QlxPdf_Encryption_GetUserPasswordW(invalid, NULL, 0) == 0 && Qlx_GetLastError() == 2);
        /* Failure is -1 here because 0 is the proper count of an empty list. */
        CHECK(QlxGeomReal_QuadrilateralList_GetCount((TQlxGeomReal_QuadrilateralList*)values[i]) == -1);
        CHECK(Qlx_GetLastError() == 2);
        /* Neither counted nor compared. */
        Qlx_AddRef(invalid);
        Qlx_Release(invalid);
        /* An invalid handle is not even equal to itself, while a valid object is, as
           TestEncryption checks. */
        CHECK(!Qlx_Equals(invalid, invalid));
        CHECK(Qlx_GetHashCode(invalid) == 0);
    }
    Qlx_SetLastErrorW(0, NULL);
    CHECK(!QlxPdf_Document_Close(NULL));
    /* The Close functions report a bad handle as code 3, where the getters and setters above give
       2. */
    CHECK(Qlx_GetLastError() == 3);
    CHECK(!QlxPdfContent_ContentGenerator_Close((TQlxPdfContent_ContentGenerator*)1) &&
          Qlx_GetLastError() == 3);
}

/* ---- Start-up and version texts ------------------------------------------------- */

static void TestVersion(void) {
    unsigned short wide[32];
    char narrow[32];
    Qlx_SetLastErrorW(5, NULL);
    /* Before start-up the texts have length 0 even for a pure length query. */
    CHECK(Qlx_Sdk_GetVersionW(NULL, 0) == 0);
    CHECK(Qlx_Sdk_GetProducerFullNameW(NULL, 0) == 0);

    Qlx_Initialize();
    Qlx_Initialize();
    /* Start-ups are counted: after two and one shutdown the texts must still be available. The
       call at the end of the test balances the other. */
    Qlx_Uninitialize();
    CHECK(Qlx_Sdk_GetVersionW(NULL, 0) == 9);
    CHECK(Qlx_Sdk_GetVersionW(wide, 8) == 0);
    CHECK(Qlx_Sdk_GetVersionW(wide, 9) == 9 && WideEquals(wide, "1.11.0.0"));
    CHECK(Qlx_Sdk_GetVersionA(narrow, 8) == 0);
    CHECK(Qlx_Sdk_GetVersionA(narrow, 9) == 9 && strcmp(narrow, "1.11.0.0") == 0);
    CHECK(Qlx_Sdk_GetProducerFullNameW(wide, 32) == 25 && WideEquals(wide, "PDF Gantrel SDK 1.11.0.0"));
    CHECK(Qlx_Sdk_GetProducerFullNameA(narrow, 32) == 25 && strcmp(narrow, "PDF Gantrel SDK 1.11.0.0") == 0);
    memset(narrow, 'x', sizeof narrow);
    /* The narrow producer name is cut to the buffer, whereas the narrow version text above gives 0
       when short. Comparing four bytes shows that three were written and the fourth kept its 'x'. */
    CHECK(Qlx_Sdk_GetProducerFullNameA(narrow, 3) == 3 && memcmp(narrow, "PDFx", 4) == 0);
    /* None of these touched the last error. */
    CHECK(Qlx_GetLastError() == 5);
    Qlx_Uninitialize();
}

/* ---- Encryption parameters -------------------------------------------------------- */

static uint32_t EncryptionHash(int32_t permissions, const unsigned short* owner, const unsigned short* user) {
    /* The expected hash is one CRC-32 carried on over the permissions, the owner password and the
       user password, in that order and in the host's byte order. For 0x804, "owner" and "user"
       that is 4 + 10 + 8 = 22 bytes. */
    uLong crc = crc32(0, (const Bytef*)&permissions, sizeof permissions);
    size_t length;
    /* Counts units without the terminator, which is not hashed; the text must not be null. */
    for (length = 0; owner[length] != 0; ++length) continue;
    crc = crc32(crc, (const Bytef*)owner, (uInt)(length * sizeof *owner));
    for (length = 0; user[length] != 0; ++length) continue;
    crc = crc32(crc, (const Bytef*)user, (uInt)(length * sizeof *user));
    return (uint32_t)crc;
}

static void TestEncryption(void) {
    unsigned short user[16], owner[16], buffer[16];
    char narrow[16];
    /* The constructor takes the user password first, the hash the owner first. The two arrays
       filled here are used again for the expected hash. */
    TQlxPdf_Encryption* a = QlxPdf_Encryption_NewW(Widen("user", user), Widen("owner", owner), 0x804);
    TQlxPdf_Encryption* b = QlxPdf_Encryption_NewA("user", "owner", 0x804);
    TQlxPdf_Encryption* empty = QlxPdf_Encryption_NewW(NULL, NULL, -1);
    /* An object of another kind, to show that equality across types is false in both directions. */
    TQlxGeomReal_QuadrilateralList* list = QlxGeomReal_QuadrilateralList_New();

    CHECK(Qlx_GetLastError() == 0);
    CHECK(Qlx_Equals(a, b) && Qlx_Equals(b, a) && Qlx_Equals(a, a));
    CHECK(Qlx_GetHashCode(a) == Qlx_GetHashCode(b));
    CHECK(Qlx_GetHashCode(a) == EncryptionHash(0x804, owner, user));
    CHECK(!Qlx_Equals(a, empty) && !Qlx_Equals(a, list) && !Qlx_Equals(list, a) && !Qlx_Equals(a, NULL));
    CHECK(Qlx_Equals(list, list));

    /* Two null passwords are empty ones. */
    CHECK(QlxPdf_Encryption_GetUserPasswordW(empty, NULL, 0) == 1);
    CHECK(QlxPdf_Encryption_GetOwnerPasswordA(empty, NULL, 0) == 1);
    CHECK(QlxPdf_Encryption_GetPermissions(empty) == -1);

    /* A buffer one unit short gets nothing, with code 0. */
    buffer[0] = 0xABCD;
    CHECK(QlxPdf_Encryption_GetUserPasswordW(a, buffer, 4) == 0 && buffer[0] == 0xABCD);
    CHECK(Qlx_GetLastError() == 0);
    CHECK(QlxPdf_Encryption_GetUserPasswordW(a, buffer, 5) == 5 && WideEquals(buffer, "user"));
    CHECK(QlxPdf_Encryption_GetOwnerPasswordA(b, narrow, sizeof narrow) == 6 && strcmp(narrow, "owner") == 0);

    /* Setters change the value, and with it equality; no bit is masked. */
    CHECK(QlxPdf_Encryption_SetPermissions(b, -1) && QlxPdf_Encryption_GetPermissions(b) == -1);
    CHECK(!Qlx_Equals(a, b));
    /* Null clears a password. With the permissions already -1, b now holds the same values as
       empty, so both equality and hash must agree. */
    CHECK(QlxPdf_Encryption_SetOwnerPasswordA(b, NULL) && QlxPdf_Encryption_SetUserPasswordW(b, NULL));
    CHECK(Qlx_Equals(b, empty) && Qlx_GetHashCode(b) == Qlx_GetHashCode(empty));
    CHECK(QlxPdf_Encryption_SetUserPasswordA(b, "other") &&
          QlxPdf_Encryption_GetUserPasswordA(b, narrow, 16) == 6);
    CHECK(strcmp(narrow, "other") == 0);

    /* Identity and hash leave the last error alone. */
    Qlx_SetLastErrorW(7, NULL);
    CHECK(Qlx_GetHashCode(NULL) == 0 && !Qlx_Equals(NULL, a) && Qlx_GetLastError() == 7);

    Qlx_Release(a);
    Qlx_Release(b);
    Qlx_Release(empty);
    Qlx_Release(list);
}

/* ---- Affine transforms --------------------------------------------------------------- */

typedef TQlxGeomReal_AffineTransform TTransform;

static const double kPi = 3.141592653589793;

static int Near(double value, double expected) {
    /* The tolerance is relative above 1 and absolute below: 2e-10 for an expected 200, 1e-12 for
       an expected 0. A NaN value fails. */
    return fabs(value - expected) <= 1e-12 * (fabs(expected) > 1 ? fabs(expected) : 1);
}

static int SameTransform(const TTransform* t, const TTransform* expected) {
    return Near(t->a, expected->a) && Near(t->b, expected->b) && Near(t->c, expected->c) &&
           Near(t->d, expected->d) && Near(t->e, expected->e) && Near(t->f, expected->f);
}

/* The reference arithmetic: the operation m applied first, then t. */
static TTransform ComposeFront(const TTransform* t, const TTransform* m) {
    /* A point maps to x' = a x + c y + e and y' = b x + d y + f. With t moving by (10, 20) and m
       scaling by (2, 3), r is {2, 0, 0, 3, 10, 20}, which takes (1, 1) to (12, 23). */
    TTransform r;
    r.a = m->a * t->a + m->b * t->c;
    r.b = m->a * t->b + m->b * t->d;
    r.c = m->c * t->a + m->d * t->c;
    r.d = m->c * t->b + m->d * t->d;
    r.e = m->e * t->a + m->f * t->c + t->e;
    r.f = m->e * t->b + m->f * t->d + t->f;
    return r;
}

static TQlxGeomReal_Point MapPoint(const TTransform* t, double x, double y) {
    TQlxGeomReal_Point p;
    p.x = t->a * x + t->c * y + t->e;
    p.y = t->b * x + t->d * y + t->f;
    return p;
}

static void TestTransformOperations(void) {
    /* The entries are all different and none is zero, so a swapped term or a wrong order shows.
       The determinant is 2 * 3 - 0.5 * -1 = 6.5, so the transform can be inverted. */
    static const TTransform start = {2, 0.5, -1, 3, 7, -4};
    TTransform t, expected, m;
    TQlxGeomReal_Point center = {100, 100}, p = {200, 100};
    double r;

    t = start;
    CHECK(QlxGeomReal_AffineTransform_Translate(&t, 10, 20));
    m = (TTransform){1, 0, 0, 1, 10, 20};
    /* The shift passes through the matrix of start: e = 10 * 2 + 20 * -1 + 7 = 7 and f = 10 * 0.5
       + 20 * 3 - 4 = 61. */
    expected = ComposeFront(&start, &m);
    CHECK(SameTransform(&t, &expected));

    t = start;
    CHECK(QlxGeomReal_AffineTransform_Scale(&t, 2, 3));
    m = (TTransform){2, 0, 0, 3, 0, 0};
    expected = ComposeFront(&start, &m);
    CHECK(SameTransform(&t, &expected));

    t = start;
    CHECK(QlxGeomReal_AffineTransform_Rotate(&t, NULL, 30));
    r = 30.0 / 180 * kPi;
    /* Angles are in degrees and a null centre means the origin. A positive angle takes (1, 0)
       towards positive y: 30 degrees gives about (0.866, 0.5). */
    m = (TTransform){cos(r), sin(r), -sin(r), cos(r), 0, 0};
    expected = ComposeFront(&start, &m);
    CHECK(SameTransform(&t, &expected));

    t = start;
    CHECK(QlxGeomReal_AffineTransform_Skew(&t, 20, -35));
    /* The first angle goes into b and the second into c, so exchanged arguments would be noticed. */
    m = (TTransform){1, tan(20.0 / 180 * kPi), tan(-35.0 / 180 * kPi), 1, 0, 0};
    expected = ComposeFront(&start, &m);
    CHECK(SameTransform(&t, &expected));

    t = start;
    m = (TTransform){0, 2, -2, 0, 5, 6};
    CHECK(QlxGeomReal_AffineTransform_Concatenate(&t, &m));
    expected = ComposeFront(&start, &m);
    CHECK(SameTransform(&t, &expected));

    /* Invert undoes: the inverse composed with the original is the identity. */
    t = start;
    CHECK(QlxGeomReal_AffineTransform_Invert(&t));
    expected = ComposeFront(&start, &t);
    m = (TTransform){1, 0, 0, 1, 0, 0};
    CHECK(SameTransform(&expected, &m));

    /* Translate then scale: the scaling acts first. */
    CHECK(QlxGeomReal_AffineTransform_GetIdentity(&t));
    CHECK(QlxGeomReal_AffineTransform_Translate(&t, 10, 20) && QlxGeomReal_AffineTransform_Scale(&t, 2, 3));
    p = (TQlxGeomReal_Point){1, 1};
    /* The other order would give (22, 63). Small whole numbers are exact in a double, so == is
       enough, and the same point serves as input and output. */
    CHECK(QlxGeomReal_AffineTransform_TransformPoint(&t, &p, &p) && p.x == 12 && p.y == 23);

    /* A quarter turn about (100, 100). */
    CHECK(QlxGeomReal_AffineTransform_GetIdentity(&t) && QlxGeomReal_AffineTransform_Rotate(&t, &center, 90));
    p = (TQlxGeomReal_Point){200, 100};
    /* The offset (100, 0) from the centre turns into (0, 100). Near is needed because the cosine
       of 90 degrees does not come out as exactly 0. */
    CHECK(QlxGeomReal_AffineTransform_TransformPoint(&t, &p, &p) && Near(p.x, 100) && Near(p.y, 200));
}

static void TestTransformMapping(void) {
    static const TTransform t = {2, 0.5, -1, 3, 7, -4};
    TQlxGeomReal_Rectangle rect = {10, 0, 0, 5}; /* left > right: mirrored order */
    TQlxGeomReal_Quadrilateral quad, again;
    TQlxGeomReal_Point expected[4];
    int i;
    /* The corners keep the rectangle's own order, starting at its left value 10, and are not
       sorted. The results are (27, 1), (7, -4), (2, 11) and (22, 16). */
    expected[0] = MapPoint(&t, 10, 0);
    expected[1] = MapPoint(&t, 0, 0);
    expected[2] = MapPoint(&t, 0, 5);
    expected[3] = MapPoint(&t, 10, 5);
    CHECK(QlxGeomReal_AffineTransform_TransformRectangle(&t, &rect, &quad));
    /* Comparing bytes works because every product and sum here is exact in binary; other values
       for t or rect could differ in the last bit. */
    CHECK(memcmp(&quad.p1, &expected[0], sizeof expected[0]) == 0 &&
          memcmp(&quad.p2, &expected[1], sizeof expected[1]) == 0 &&
          memcmp(&quad.p3, &expected[2], sizeof expected[2]) == 0 &&
          memcmp(&quad.p4, &expected[3], sizeof expected[3]) == 0);
    again = quad;
    /* Input and output are the same object, so no corner may be overwritten before it is read. The
       untouched quad supplies the expected points. */
    CHECK(QlxGeomReal_AffineTransform_TransformQuadrilateral(&t, &again, &again));
    for (i = 0; i < 4; ++i) {
        /* Steps through the corners as an array, which relies on p1 to p4 lying next to each other
           in the structure. */
        const TQlxGeomReal_Point* in = &(&quad.p1)[i];
        TQlxGeomReal_Point mapped = MapPoint(&t, in->x, in->y);
        CHECK(memcmp(&(&again.p1)[i], &mapped, sizeof mapped) == 0);
    }
}

static void TestTransformRefusals(void) {
    static const TTransform kInvalid[] = {
        {0, 0, 0, 0, 0, 0},   /* singular */
        {1, 2, 2, 4, 0, 0},   /* singular */
        {1, 0, 0, 1, 0, 0},   /* e made infinite below */
        {1, 0, 0, 1, 0, 0},   /* f made NaN below */
        {NAN, 0, 0, 1, 0, 0}, /* NaN in the matrix */
    };
    static const TTransform identity = {1, 0, 0, 1, 0, 0};
    /* Each pair holds one odd multiple of 90 degrees, where the tangent has a pole, in the first
       or the second angle. */
    static const double kPoles[][2] = {{90, 0}, {-90, 0}, {270, 0}, {-270, 0}, {0, 90}, {10, -270}};
    /* Angles that must be accepted: near a pole (the tangent of 89.9 is about 573), beyond one,
       and at 180 degrees. */
    static const double kSkews[][2] = {{180, 0}, {89.9, 0}, {-100, 0}, {0, 45}};
    TTransform invalid[5], t, copy;
    TQlxGeomReal_Point p = {1, 1};
    TQlxGeomReal_Rectangle rect = {0, 0, 1, 1};
    TQlxGeomReal_Quadrilateral quad;
    size_t i;
    memcpy(invalid, kInvalid, sizeof invalid);
    invalid[2].e = HUGE_VAL;
    invalid[3].f = NAN;

    for (i = 0; i < 5; ++i) {
        copy = invalid[i];
        CHECK(!QlxGeomReal_AffineTransform_Translate(&invalid[i], 1, 1) && Qlx_GetLastError() == 2);
        CHECK(!QlxGeomReal_AffineTransform_Scale(&invalid[i], 1, 1) && Qlx_GetLastError() == 2);
        CHECK(!QlxGeomReal_AffineTransform_Rotate(&invalid[i], NULL, 1) && Qlx_GetLastError() == 2);
        /* The angle 90 is itself illegal and would give code 3; the expected 2 shows that the
           transform is checked before the angles. */
        CHECK(!QlxGeomReal_AffineTransform_Skew(&invalid[i], 90, 0) && Qlx_GetLastError() == 2);
        CHECK(!QlxGeomReal_AffineTransform_Concatenate(&invalid[i], &identity) && Qlx_GetLastError() == 2);
        CHECK(!QlxGeomReal_AffineTransform_Invert(&invalid[i]) && Qlx_GetLastError() == 2);
        CHECK(!QlxGeomReal_AffineTransform_TransformPoint(&invalid[i], &p, &p) && Qlx_GetLastError() == 2);
        CHECK(!QlxGeomReal_AffineTransform_TransformRectangle(&invalid[i], &rect, &quad) &&
              Qlx_GetLastError() == 2);
        /* A refused operation leaves the transform unchanged. The bytes are compared because a NaN
           is not equal to itself. */
        CHECK(memcmp(&copy, &invalid[i], sizeof copy) == 0);
        /* A singular operand of Concatenate is an illegal argument. */
        t = identity;
        CHECK(!QlxGeomReal_AffineTransform_Concatenate(&t, &invalid[i]) && Qlx_GetLastError() == 3);
    }
    CHECK(!QlxGeomReal_AffineTransform_Translate(NULL, 1, 1) && Qlx_GetLastError() == 2);
    /* Here the transform is only an output, so null is an illegal argument (3), not an illegal
       state (2). */
    CHECK(!QlxGeomReal_AffineTransform_GetIdentity(NULL) && Qlx_GetLastError() == 3);
    CHECK(!QlxGeomReal_AffineTransform_TransformPoint(&identity, NULL, &p) && Qlx_GetLastError() == 3);
    CHECK(!QlxGeomReal_AffineTransform_TransformQuadrilateral(&identity, &quad, NULL) &&
          Qlx_GetLastError() == 3);

    for (i = 0; i < sizeof kPoles / sizeof kPoles[0]; ++i) {
        t = identity;
        CHECK(!QlxGeomReal_AffineTransform_Skew(&t, kPoles[i][0], kPoles[i][1]) && Qlx_GetLastError() == 3);
        CHECK(memcmp(&t, &identity, sizeof t) == 0);
    }
    for (i = 0; i < sizeof kSkews / sizeof kSkews[0]; ++i) {
        t = identity;
        CHECK(QlxGeomReal_AffineTransform_Skew(&t, kSkews[i][0], kSkews[i][1]) && Qlx_GetLastError() == 0);
    }
}

/* ---- Quadrilateral lists ------------------------------------------------------------------ */

static TQlxGeomReal_Quadrilateral Quad(double origin) {
    /* A box 1 wide and 2 high: Quad(10) runs (10, 10), (11, 10), (11, 12), (10, 12). Different
       origins let the list test tell its entries apart. */
    TQlxGeomReal_Quadrilateral q;
    q.p1.x = origin, q.p1.y = origin;
    q.p2.x = origin + 1, q.p2.y = origin;
    q.p3.x = origin + 1, q.p3.y = origin + 2;
    q.p4.x = origin, q.p4.y = origin + 2;
    return q;
}

static void TestQuadrilateralList(void) {
    TQlxGeomReal_QuadrilateralList* list = QlxGeomReal_QuadrilateralList_New();
    TQlxGeomReal_Quadrilateral first = Quad(0), second = Quad(10), third = Quad(-5), out;
    CHECK(list != NULL && QlxGeomReal_QuadrilateralList_GetCount(list) == 0);
    CHECK(QlxGeomReal_QuadrilateralList_Add(list, &first) &&
          QlxGeomReal_QuadrilateralList_Add(list, &second));
    CHECK(QlxGeomReal_QuadrilateralList_GetCount(list) == 2);
    CHECK(QlxGeomReal_QuadrilateralList_Get(list, 1, &out) && memcmp(&out, &second, sizeof out) == 0);

    /* With two entries, 2 is the first index out of range. */
    CHECK(!QlxGeomReal_QuadrilateralList_Get(list, 2, &out) && Qlx_GetLastError() == 3);
    CHECK(!QlxGeomReal_QuadrilateralList_Get(list, -1, &out) && Qlx_GetLastError() == 3);
    CHECK(!QlxGeomReal_QuadrilateralList_Get(list, 0, NULL) && Qlx_GetLastError() == 3);
    CHECK(!QlxGeomReal_QuadrilateralList_Set(list, 2, &third) && Qlx_GetLastError() == 3);
    CHECK(!QlxGeomReal_QuadrilateralList_Remove(list, 2) && Qlx_GetLastError() == 3);
    CHECK(!QlxGeomReal_QuadrilateralList_Add(list, NULL) && Qlx_GetLastError() == 3);

    /* The list goes from first, second to first, third and then to third alone, so removal moves
       later entries down. The count of 1 also shows that the refused calls above changed nothing. */
    CHECK(QlxGeomReal_QuadrilateralList_Set(list, 1, &third));
    CHECK(QlxGeomReal_QuadrilateralList_Remove(list, 0));
    CHECK(QlxGeomReal_QuadrilateralList_GetCount(list) == 1);
    CHECK(QlxGeomReal_QuadrilateralList_Get(list, 0, &out) && memcmp(&out, &third, sizeof out) == 0);
    CHECK(QlxGeomReal_QuadrilateralList_Clear(list) && QlxGeomReal_QuadrilateralList_GetCount(list) == 0);
    /* A cleared list can be filled again. */
    CHECK(QlxGeomReal_QuadrilateralList_Add(list, &first) &&
          QlxGeomReal_QuadrilateralList_GetCount(list) == 1);
    Qlx_Release(list);
}

int main(int argc, char** argv) {
    /* Runs first because it is the part that both modes share; the early return below skips
       everything else. */
    TestErrorsPerThread();
    if (argc > 1 && strcmp(argv[1], "threads") == 0) return CHECK_RESULT();
    TestFreshThread();
    TestCodeTexts();
    TestOwnTexts();
    TestMessageBuffers();
    TestSuccessReplacesFailure();
    TestInvalidHandles();
    TestVersion();
    TestEncryption();
    TestTransformOperations();
    TestTransformMapping();
    TestTransformRefusals();
    TestQuadrilateralList();
    return CHECK_RESULT();
}
