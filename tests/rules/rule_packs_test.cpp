// The shipped rule packs: each loads, opens with its purpose, has no name
// twice in a section, and on a line that holds a banned call with its safe
// replacement beside it hits the banned call only.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "scanner/rule_run.h"
#include "scanner/rules/rule_loader.h"
#include "support/files.h"

namespace velmir::test {
namespace {

// Each name serves three times: as the stem of the .ini file, as the word the file's text opens
// with, and as the pack column in pack_lines. A new pack needs its name here and rows there, or
// the tests below fail.
const char* const pack_names[] = {"c-unsafe", "cxx-removed", "locale", "posix-removed", "thread-unsafe"};

// RULE_PACKS is the directory that the first test also lists, so the files found there and the
// files loaded here are the same. For "locale" the path ends in "/locale.ini".
std::string pack_path(const std::string& pack) { return std::string(RULE_PACKS) + "/" + pack + ".ini"; }

// Loads the pack afresh on each call. The check is an EXPECT because gtest's ASSERT macros return
// without a value and do not compile in a function that returns one. After a failed load the
// caller therefore still gets a table and goes on with whatever it holds.
rule_table table_of(const std::string& pack) {
  rule_table table;
  EXPECT_EQ(load_rule_file(pack_path(pack).c_str(), table), load_status::loaded) << pack;
  return table;
}

// Checks the packs as data, without scanning anything: first that the directory and pack_names
// agree, then the opening words of each file, then each entry of its table. Nearly all checks
// print the pack or the entry, because one test body covers all the packs.
TEST(RulePacks, EachLoadsOpensWithItsPurposeAndNamesNothingTwiceInASection) {
  // A set, because a directory iterator gives its entries in no fixed order.
  std::set<std::string> on_disk;
  // Other files may lie in the directory: only those with the extension .ini count as packs. The
  // stem drops the extension, so "c-unsafe.ini" is kept as "c-unsafe", the form used in
  // pack_names.
  for (const auto& entry : std::filesystem::directory_iterator(RULE_PACKS))
    if (entry.path().extension() == ".ini") on_disk.insert(entry.path().stem().string());
  // Equality works both ways: a pack file that nobody added to pack_names fails here, and so does
  // a name whose file is gone. Without this a new pack would go untested without a sign.
  EXPECT_EQ(on_disk, std::set<std::string>(std::begin(pack_names), std::end(pack_names)));
  // The copy into a std::string is needed: pack + ": " would not compile with two plain C strings.
  for (const std::string pack : pack_names) {
    // The raw text is read beside the loaded table, since the purpose is checked as the very first
    // bytes of the file.
    const std::string text = read_file(pack_path(pack));
    // The name must stand at byte 0, so "locale: " passes, while a blank line or a space before it
    // fails.
    EXPECT_TRUE(text.starts_with(pack + ": ")) << pack << " opens with no line on its purpose";
    // The first ": " must come before the first line break. In the locale pack it is found at
    // index 6, so the break has to lie further on. A text with no line break passes too, since
    // npos is greater than an index that was found.
    EXPECT_LT(text.find(": "), text.find('\n')) << pack;
    const rule_table table = table_of(pack);
    // Without this an empty table would pass, as the loop over its entries would have nothing to
    // check.
    EXPECT_FALSE(table.empty()) << pack;
    // The key is the section together with the name, so the same name may stand in two different
    // sections, but not twice in one.
    std::set<std::pair<std::string, std::string>> seen;
    for (const rule_entry& entry : table) {
      // insert() reports in second whether the pair was new; false means that an earlier entry of
      // this pack already had the same section and name.
      EXPECT_TRUE(seen.insert({entry.section, entry.name}).second) << pack << ": " << entry.name << " twice in "
                                                                    << entry.section;
      // The text is the middle part of the message that hits_of puts together from name, text and
      // fix; an empty one would leave a hit with no reason given.
      EXPECT_FALSE(entry.text.empty()) << pack << ": " << entry.name;
      // The fix is optional in the entry, so its presence is tested before its content is read.
      // Both a missing fix and an empty one fail: a shipped rule has to name a replacement.
      EXPECT_TRUE(entry.fix && !entry.fix->empty()) << pack << ": " << entry.name << " has no fix";
      // A "~" would cut the message where the filter splits report lines.
      EXPECT_EQ((entry.name + entry.text + entry.fix.value_or("")).find('~'), std::string::npos) << entry.name;
    }
  }
}

// One line of source to scan with one pack and the exact hits it must give. A line may hold
// several banned names at once, and the replacements in it are there to show that they are not
// hit.
struct pack_line {
  // Has to equal one of pack_names. The test picks rows by comparing this field with those names,
  // so a row with another spelling would never be run.
  const char* pack;
  const char* line;                 // a banned call, then its safe replacement
  // Names are spelled exactly as in the pack, with a trailing bracket, quote or space where the
  // rule has one, such as "strstream ". A rule that hits twice is listed twice, as "isalnum(" is
  // in the locale rows, and an empty list means that the line must give no hit.
  std::vector<std::string> names;  // the rules it hits, in report order
};

// Names follow the order of the report, which need not be the order in the line: "struct timeb tb;
// ftime(&tb);" expects "ftime(" before "struct timeb". The lines are source text as a scanner
// would read it, so a line break inside a printf format is written \\n here, and the rule that
// hits it is "%f\\n". Rows with an empty list hold near misses: "mygets(" and "fgets(" contain
// "gets(" but must not be hit. The same call may appear under two packs, as gethostbyname does,
// because a row is run against its own pack only.
const pack_line pack_lines[] = {
    // c-unsafe
    {"c-unsafe", "gets(line);  fgets(line, sizeof line, stdin);", {"gets("}},
    {"c-unsafe", "strcpy(dst, src);  snprintf(dst, sizeof dst, \"%s\", src);  strcpy_s(dst, n, src);", {"strcpy("}},
    {"c-unsafe", "strcat(dst, src);  memcpy(dst + used, src, n);  strlcat(dst, src, size);", {"strcat("}},
    {"c-unsafe", "stpcpy(dst, src);  memccpy(dst, src, 0, size);", {"stpcpy("}},
    {"c-unsafe", "strncpy(dst, src, n);  snprintf(dst, size, \"%s\", src);", {"strncpy("}},
    {"c-unsafe", "strncat(dst, src, n);  snprintf(dst + used, size - used, \"%s\", src);", {"strncat("}},
    {"c-unsafe", "wcscpy(dst, src);  wcsncpy(dst, src, n);  swprintf(dst, n, L\"%ls\", src);", {"wcscpy("}},
    {"c-unsafe", "wcscat(dst, src);  swprintf(dst + used, n - used, L\"%ls\", src);", {"wcscat("}},
    {"c-unsafe", "sprintf(buf, \"%d\", n);  snprintf(buf, sizeof buf, \"%d\", n);", {"sprintf("}},
    {"c-unsafe", "vsprintf(buf, fmt, ap);  vsnprintf(buf, sizeof buf, fmt, ap);", {"vsprintf("}},
    {"c-unsafe", "scanf(\"%s\", word);  fgets(line, sizeof line, stdin);", {"scanf("}},
    {"c-unsafe", "fscanf(in, \"%d\", &n);  n = strtol(line, &end, 10);", {"fscanf("}},
    {"c-unsafe", "sscanf(text, \"%d\", &n);  n = strtol(text, &end, 10);", {"sscanf("}},
    {"c-unsafe", "vscanf(fmt, ap);  vfscanf(in, fmt, ap);  vsscanf(s, fmt, ap);", {"vscanf(", "vfscanf(", "vsscanf("}},
    {"c-unsafe", "n = atoi(s);  m = atol(s);  k = atoll(s);  n = strtol(s, &end, 10);", {"atoi(", "atol(", "atoll("}},
    {"c-unsafe", "x = atof(s);  x = strtod(s, &end);", {"atof("}},
    {"c-unsafe", "tmpnam(name);  tempnam(dir, pfx);  mktemp(name);  fd = mkstemp(name);  tmpfile();",
     {"tmpnam(", "tempnam(", "mktemp("}},
    {"c-unsafe", "getwd(path);  getcwd(path, sizeof path);", {"getwd("}},
    {"c-unsafe", "p = getpass(\"Password: \");  tcsetattr(fd, TCSANOW, &quiet);", {"getpass("}},
    {"c-unsafe", "setbuf(out, buf);  setvbuf(out, buf, _IOFBF, sizeof buf);", {"setbuf("}},
    {"c-unsafe", "rewind(in);  if (fseek(in, 0, SEEK_SET) != 0) fail();", {"rewind("}},
    {"c-unsafe", "p = alloca(n);  p = malloc(n);", {"alloca("}},
    {"c-unsafe", "puts(sys_errlist[e]);  puts(sys_siglist[s]);  strerror_r(e, buf, n);",
     {"sys_errlist[", "sys_siglist["}},
    {"c-unsafe", "fgets(l, n, f); mygets(l); MyStrcpy(d, s); snprintf(d, n, \"%s\", s); wcsncat(d, s, n);", {}},

    // posix-removed
    {"posix-removed", "bcmp(a, b, n);  memcmp(a, b, n);", {"bcmp("}},
    {"posix-removed", "bcopy(src, dst, n);  memmove(dst, src, n);", {"bcopy("}},
    {"posix-removed", "bzero(p, n);  memset(p, 0, n);", {"bzero("}},
    {"posix-removed", "p = rindex(path, '/');  p = strrchr(path, '/');  p = strchr(path, '/');", {"rindex("}},
    {"posix-removed", "bsd_signal(SIGINT, on_int);  sigaction(SIGINT, &act, NULL);", {"bsd_signal("}},
    {"posix-removed", "ecvt(x, 6, &d, &s);  fcvt(x, 2, &d, &s);  gcvt(x, 6, buf);  snprintf(buf, n, \"%e\", x);",
     {"ecvt(", "fcvt(", "gcvt("}},
    {"posix-removed", "struct timeb tb; ftime(&tb);  struct timespec ts; clock_gettime(CLOCK_REALTIME, &ts);",
     {"ftime(", "struct timeb"}},
    {"posix-removed", "getwd(path);  getcwd(path, sizeof path);", {"getwd("}},
    {"posix-removed", "mktemp(name);  mkstemp(name);  mkdtemp(name);", {"mktemp("}},
    {"posix-removed", "usleep(1000);  ualarm(10, 0);  nanosleep(&ts, NULL);  timer_settime(t, 0, &v, NULL);",
     {"usleep(", "ualarm("}},
    {"posix-removed", "pid = vfork();  posix_spawn(&pid, path, NULL, NULL, argv, envp);", {"vfork("}},
    {"posix-removed", "y = scalb(x, 2.0);  y = scalbn(x, 2);  y = scalbln(x, 2);", {"scalb("}},
    {"posix-removed", "wcswcs(big, little);  wcsstr(big, little);", {"wcswcs("}},
    {"posix-removed",
     "struct hostent *h = gethostbyname(n);  gethostbyaddr(a, l, AF_INET);  getaddrinfo(n, s, &hints, &res);",
     {"gethostbyname(", "gethostbyaddr(", "struct hostent"}},
    {"posix-removed", "ucontext_t c; getcontext(&c); makecontext(&c, f, 0); swapcontext(&o, &c); setcontext(&c);",
     {"getcontext(", "setcontext(", "makecontext(", "swapcontext(", "ucontext_t"}},
    {"posix-removed",
     "pthread_attr_getstackaddr(&a, &p);  pthread_attr_setstackaddr(&a, p);  pthread_attr_setstack(&a, p, n);",
     {"pthread_attr_getstackaddr(", "pthread_attr_setstackaddr("}},
    {"posix-removed", "gets(line);  fgets(line, sizeof line, stdin);", {"gets("}},
    {"posix-removed", "gettimeofday(&tv, NULL);  clock_gettime(CLOCK_REALTIME, &ts);", {"gettimeofday("}},
    {"posix-removed", "getitimer(ITIMER_REAL, &v);  setitimer(ITIMER_REAL, &v, NULL);  timer_create(c, &e, &t);",
     {"getitimer(", "setitimer("}},
    {"posix-removed", "asctime_r(&tm, buf);  ctime_r(&t, buf);  localtime_r(&t, &tm); strftime(b, n, \"%F\", &tm);",
     {"asctime_r(", "ctime_r("}},
    {"posix-removed", "r = rand_r(&seed);  r = random();", {"rand_r("}},
    {"posix-removed", "tempnam(dir, pfx);  mkstemp(name);", {"tempnam("}},
    {"posix-removed", "struct utimbuf u; utime(path, &u);  utimensat(AT_FDCWD, path, ts, 0);  futimens(fd, ts);",
     {"utime(", "struct utimbuf"}},
    {"posix-removed", "ulimit(UL_GETFSIZE);  getrlimit(RLIMIT_FSIZE, &r);", {"ulimit("}},
    {"posix-removed", "ftw(dir, visit, 16);  nftw(dir, visit, 16, FTW_PHYS);", {"ftw("}},
    {"posix-removed", "isascii(c);  toascii(c);  c >= 0 && c < 128;", {"isascii(", "toascii("}},
    {"posix-removed", "_tolower(c);  _toupper(c);  tolower(c);  toupper(c);", {"_tolower(", "_toupper("}},
    {"posix-removed", "_setjmp(env);  _longjmp(env, 1);  sigsetjmp(env, 0);  siglongjmp(env, 1);",
     {"_setjmp(", "_longjmp("}},
    {"posix-removed", "sighold(SIGINT);  sigrelse(SIGINT);  pthread_sigmask(SIG_BLOCK, &set, NULL);",
     {"sighold(", "sigrelse("}},
    {"posix-removed", "sigignore(SIGPIPE);  sigset(SIGINT, f);  sigpause(SIGINT);  sigsuspend(&mask);",
     {"sigignore(", "sigpause(", "sigset("}},
    {"posix-removed", "siginterrupt(SIGINT, 1);  sigemptyset(&set);  sigaction(SIGINT, &act, NULL);",
     {"siginterrupt("}},
    {"posix-removed", "pthread_getconcurrency();  pthread_setconcurrency(4);  pthread_create(&t, NULL, f, NULL);",
     {"pthread_getconcurrency(", "pthread_setconcurrency("}},
    {"posix-removed", "#include <stropts.h>\tfattach(fd, path); fdetach(path); isastream(fd); fstat(fd, &st);",
     {"fattach(", "fdetach(", "isastream(", "<stropts.h>"}},
    {"posix-removed", "struct strbuf b; getmsg(fd, &c, &b, &f); getpmsg(fd, &c, &b, &band, &f); recvmsg(fd, &m, 0);",
     {"getmsg(", "getpmsg(", "struct strbuf"}},
    {"posix-removed", "putmsg(fd, &c, &b, 0);  putpmsg(fd, &c, &b, 1, MSG_BAND);  sendmsg(fd, &m, 0);",
     {"putmsg(", "putpmsg("}},
    {"posix-removed", "a = inet_addr(s);  inet_ntoa(in);  inet_pton(AF_INET, s, &in);  inet_ntop(AF_INET, &in, b, n);",
     {"inet_addr(", "inet_ntoa("}},
    {"posix-removed", "setkey(key);  EVP_EncryptInit_ex(ctx, cipher, NULL, key, iv);", {"setkey("}},
    {"posix-removed", "if (h_errno == HOST_NOT_FOUND) puts(gai_strerror(rc));", {"h_errno"}},
    {"posix-removed", "#if _POSIX_STREAMS > 0 || _XOPEN_STREAMS > 0", {"_POSIX_STREAMS", "_XOPEN_STREAMS"}},
    {"posix-removed", "#include <sys/timeb.h> <time.h>", {"<sys/timeb.h>"}},
    {"posix-removed", "#include <ucontext.h> <pthread.h>", {"<ucontext.h>"}},
    {"posix-removed", "#include <utime.h> <sys/stat.h>", {"<utime.h>"}},
    {"posix-removed", "#include <ulimit.h> <sys/resource.h>", {"<ulimit.h>"}},
    {"posix-removed", "#include <ftw.h>", {"<ftw.h>"}},
    {"posix-removed", "fgets(l, n, f); index(s, c); sigsetjmp(e, 1); nftw(d, v, 4, 0); futimens(fd, t);", {}},

    // thread-unsafe
    {"thread-unsafe", "t = strtok(s, \",\");  t = strtok_r(s, \",\", &save);", {"strtok("}},
    {"thread-unsafe", "tm = localtime(&t);  localtime_r(&t, &tm);", {"localtime("}},
    {"thread-unsafe", "tm = gmtime(&t);  gmtime_r(&t, &tm);", {"gmtime("}},
    {"thread-unsafe", "s = asctime(tm);  s = ctime(&t);  strftime(buf, sizeof buf, \"%c\", &tm);",
     {"asctime(", "ctime("}},
    {"thread-unsafe", "tm = getdate(s);  strptime(s, \"%Y-%m-%d\", &tm);", {"getdate("}},
    {"thread-unsafe", "r = rand();  srand(1);  getrandom(&r, sizeof r, 0);", {"rand("}},
    {"thread-unsafe", "drand48();  lrand48();  mrand48();  erand48(x);  nrand48(x);  jrand48(x);",
     {"drand48(", "lrand48(", "mrand48("}},
    {"thread-unsafe", "setenv(\"A\", \"1\", 1);  unsetenv(\"A\");  putenv(s);  posix_spawn(&p, f, 0, 0, a, envp);",
     {"setenv(", "unsetenv(", "putenv("}},
    {"thread-unsafe", "e = readdir(dir);  d = opendir(path);", {"readdir("}},
    {"thread-unsafe", "getpwnam(n); getpwuid(u); getpwnam_r(n, &pw, b, l, &r); getpwuid_r(u, &pw, b, l, &r);",
     {"getpwnam(", "getpwuid("}},
    {"thread-unsafe", "getgrnam(n); getgrgid(g); getgrnam_r(n, &gr, b, l, &r); getgrgid_r(g, &gr, b, l, &r);",
     {"getgrnam(", "getgrgid("}},
    {"thread-unsafe", "while ((p = getpwent())) {}  while ((g = getgrent())) {}", {"getpwent(", "getgrent("}},
    {"thread-unsafe", "getlogin(); ttyname(fd); ptsname(fd); getlogin_r(b, n); ttyname_r(fd, b, n); ptsname_r(fd, b, n);",
     {"getlogin(", "ttyname(", "ptsname("}},
    {"thread-unsafe", "gethostbyname(n);  gethostbyaddr(a, l, t);  getaddrinfo(n, s, &h, &r);",
     {"gethostbyname(", "gethostbyaddr("}},
    {"thread-unsafe", "getservbyname(\"http\", \"tcp\");  getprotobyname(\"tcp\");  getprotobyname_r(n, &p, b, l, &r);",
     {"getservbyname(", "getprotobyname("}},
    {"thread-unsafe", "inet_ntoa(in);  inet_ntop(AF_INET, &in, buf, sizeof buf);", {"inet_ntoa("}},
    {"thread-unsafe", "b = basename(p);  d = dirname(p);  s = strrchr(copy, '/');", {"basename(", "dirname("}},
    {"thread-unsafe", "while ((c = getopt(argc, argv, \"v\")) != -1) {}", {"getopt("}},
    {"thread-unsafe", "hcreate(64);  hsearch(item, FIND);  std::unordered_map<std::string, int> table;",
     {"hcreate(", "hsearch("}},
    {"thread-unsafe", "ecvt(x, 6, &d, &s);  fcvt(x, 2, &d, &s);  snprintf(buf, n, \"%f\", x);", {"ecvt(", "fcvt("}},
    {"thread-unsafe", "l64a(n);", {"l64a("}},
    {"thread-unsafe", "mbtowc(&w, s, n); wctomb(b, w); mblen(s, n); mbrtowc(&w, s, n, &st); wcrtomb(b, w, &st);",
     {"mbtowc(", "wctomb(", "mblen("}},
    {"thread-unsafe", "wcstombs(d, s, n); mbstowcs(w, s, n); wcsrtombs(d, &s, n, &st); mbsrtowcs(w, &s, n, &st);",
     {"wcstombs(", "mbstowcs("}},
    {"thread-unsafe", "strsignal(sig);  sigabbrev_np(sig);", {"strsignal("}},
    {"thread-unsafe", "nl_langinfo(CODESET);  localeconv();  nl_langinfo_l(CODESET, loc);",
     {"nl_langinfo(", "localeconv("}},
    {"thread-unsafe", "system(\"make\");  posix_spawnp(&pid, \"make\", NULL, NULL, argv, environ);", {"system("}},
    {"thread-unsafe", "puts(strerror(errno));  strerror_r(errno, buf, sizeof buf);", {"strerror("}},
    {"thread-unsafe", "if (!h) puts(dlerror());", {"dlerror("}},
    {"thread-unsafe", "std::filesystem::path p;  strtok_r(s, d, &save);  localtime_r(&t, &tm);", {}},

    // locale
    {"locale", "struct lconv *lc = localeconv();  nl_langinfo_l(RADIXCHAR, loc);", {"struct lconv", "localeconv("}},
    {"locale", "isalnum(c); isalpha(c); isblank(c); iscntrl(c);  isalnum((unsigned char)c) is no better",
     {"isalnum(", "isalnum(", "isalpha(", "isblank(", "iscntrl("}},
    {"locale", "isdigit(c);  c >= '0' && c <= '9';", {"isdigit("}},
    {"locale", "isgraph(c); islower(c); isprint(c); ispunct(c); isspace(c); isupper(c); isxdigit(c);",
     {"isgraph(", "islower(", "isprint(", "ispunct(", "isspace(", "isupper(", "isxdigit("}},
    {"locale", "tolower(c); toupper(c); tolower_l(c, c_locale); toupper_l(c, c_locale);", {"tolower(", "toupper("}},
    {"locale", "iswalpha(w); iswspace(w); towlower(w); towupper(w); iswalpha_l(w, loc); towlower_l(w, loc);",
     {"iswalpha(", "iswspace(", "towlower(", "towupper("}},
    {"locale", "strcoll(a, b); strxfrm(d, s, n); wcscoll(a, b);  strcmp(a, b); strcoll_l(a, b, loc);",
     {"strcoll(", "strxfrm(", "wcscoll("}},
    {"locale", "strftime(b, n, \"%c\", &tm); wcsftime(w, n, L\"%c\", &tm); strptime(s, \"%b\", &tm); "
               "strftime_l(b, n, \"%F\", &tm, c_locale);",
     {"strftime(", "wcsftime(", "strptime("}},
    {"locale", "strtod(s, &e); strtof(s, &e); strtold(s, &e); atof(s);  strtod_l(s, &e, c_locale);",
     {"strtod(", "strtof(", "strtold(", "atof("}},
    {"locale", "printf(\"%f\", x);  std::to_chars(p, end, x);", {"%f\""}},
    {"locale", "printf(\"%f\\n\", a);  printf(\"%f ms, %f, %.3f\", b, c, d);", {"%f\\n", "%f ", "%f,"}},
    {"locale", "scanf(\"%lf %Lf\", &d, &ld);  std::from_chars(p, end, d);", {"%lf", "%Lf"}},
    {"locale", "printf(\"%g\", a);  printf(\"%g\\n\", b);  printf(\"%g ms, %g, %d\", c, d, i);",
     {"%g\"", "%g\\n", "%g ", "%g,"}},
    {"locale", "printf(\"%'d\", n);  printf(\"%d\", n);", {"%'d"}},
    {"locale", "setlocale(LC_ALL, \"\");  uselocale(newlocale(LC_ALL_MASK, \"C\", 0));", {"setlocale("}},
    {"locale", "nl_langinfo(CODESET);  nl_langinfo_l(CODESET, loc);", {"nl_langinfo("}},
    {"locale", "std::locale::global(std::locale(\"\"));  out.imbue(std::locale::classic());",
     {"std::locale::global(", "std::locale(\"\""}},
    {"locale", "strtol(s, &e, 10); printf(\"%d items, %s\", n, name); forward_list %for", {}},

    // cxx-removed
    {"cxx-removed", "std::random_shuffle(v.begin(), v.end());  std::shuffle(v.begin(), v.end(), gen);",
     {"random_shuffle("}},
    {"cxx-removed", "std::bind1st(f, 1); std::bind2nd(f, 2); std::bind(f, _1, 2); [](int x) { return f(x, 2); };",
     {"bind1st(", "bind2nd("}},
    {"cxx-removed", "std::ptr_fun(f);  std::mem_fun(&T::g);  std::mem_fun_ref(&T::g);  std::mem_fn(&T::g);",
     {"ptr_fun(", "mem_fun(", "mem_fun_ref("}},
    {"cxx-removed", "std::not1(p);  std::not2(q);  std::not_fn(p);", {"not1(", "not2("}},
    {"cxx-removed", "if (std::uncaught_exception()) {}  if (std::uncaught_exceptions() > count) {}",
     {"uncaught_exception("}},
    {"cxx-removed", "std::set_unexpected(h);  std::set_terminate(h);", {"set_unexpected("}},
    {"cxx-removed", "auto b = std::get_temporary_buffer<T>(n); std::return_temporary_buffer(b.first); "
                    "std::allocator<T>().allocate(n);",
     {"get_temporary_buffer<", "return_temporary_buffer("}},
    {"cxx-removed", "std::declare_reachable(p);  std::undeclare_reachable(p);  std::get_pointer_safety();",
     {"declare_reachable(", "undeclare_reachable(", "get_pointer_safety("}},
    {"cxx-removed", "auto p = std::filesystem::u8path(s);  std::filesystem::path q(u8s);", {"u8path("}},
    {"cxx-removed", "std::atomic_init(&a, 1);  std::atomic<int> b{1};", {"atomic_init("}},
    {"cxx-removed", "std::auto_ptr<T> p(new T);  std::unique_ptr<T> q(new T);", {"auto_ptr<"}},
    {"cxx-removed", "struct f : std::unary_function<int, int> {};  struct g : std::binary_function<int, int, int> {};",
     {"unary_function<", "binary_function<"}},
    {"cxx-removed", "std::binder1st<F> a;  std::binder2nd<F> b;  auto c = [f](int x) { return f(1, x); };",
     {"binder1st<", "binder2nd<"}},
    {"cxx-removed", "std::unary_negate<P> a;  std::binary_negate<Q> b;  auto c = std::not_fn(p);",
     {"unary_negate<", "binary_negate<"}},
    {"cxx-removed", "std::result_of<F(A)>::type a;  std::result_of_t<F(A)> b;  std::invoke_result_t<F, A> c;",
     {"result_of<", "result_of_t<"}},
    {"cxx-removed", "std::is_literal_type<T>::value;  std::is_literal_type_v<T>;", {"is_literal_type<", "is_literal_type_v<"}},
    {"cxx-removed", "std::is_pod<T>::value; std::is_pod_v<T>; std::is_standard_layout_v<T> && std::is_trivial_v<T>;",
     {"is_pod<", "is_pod_v<"}},
    {"cxx-removed", "std::aligned_storage<sizeof(T), alignof(T)>::type a; std::aligned_storage_t<8, 8> b; "
                    "alignas(T) std::byte c[sizeof(T)];",
     {"aligned_storage<", "aligned_storage_t<"}},
    {"cxx-removed", "std::aligned_union<0, A, B>::type u;  std::aligned_union_t<0, A, B> v;",
     {"aligned_union<", "aligned_union_t<"}},
    {"cxx-removed", "std::raw_storage_iterator<T*, T> it(p);  std::uninitialized_copy(a, b, p);",
     {"raw_storage_iterator<"}},
    {"cxx-removed", "struct it : std::iterator<std::forward_iterator_tag, T> {};  using iterator_category = tag;",
     {"std::iterator<"}},
    {"cxx-removed", "std::wstring_convert<std::codecvt_utf8<wchar_t>> c;  std::wbuffer_convert<F> b;",
     {"wstring_convert<", "wbuffer_convert<", "codecvt_utf8<"}},
    {"cxx-removed", "std::codecvt_utf16<wchar_t> a;  std::codecvt_utf8_utf16<char16_t> b;",
     {"codecvt_utf16<", "codecvt_utf8_utf16<"}},
    {"cxx-removed", "std::strstreambuf b; std::istrstream i(s); std::ostrstream o; std::strstream io; "
                    "std::stringstream ss;",
     {"strstreambuf", "istrstream", "ostrstream", "strstream "}},
    {"cxx-removed", "std::unexpected_handler h;  std::terminate_handler t;", {"std::unexpected_handler"}},
    {"cxx-removed", "std::atomic<int> a = ATOMIC_VAR_INIT(0);  std::atomic<int> b{0};", {"ATOMIC_VAR_INIT("}},
    {"cxx-removed", "x.load(std::memory_order_consume);  x.load(std::memory_order_acquire);",
     {"memory_order_consume"}},
    {"cxx-removed", "void f() throw();  void g() noexcept;  throw std::runtime_error(\"x\");", {"throw()"}},
    {"cxx-removed", "#include <strstream> <sstream> <spanstream>", {"<strstream>"}},
    {"cxx-removed", "#include <codecvt>", {"<codecvt>"}},
    {"cxx-removed", "#include <ccomplex> <cstdalign> <cstdbool> <ctgmath> <ciso646> <complex> <version>",
     {"<ccomplex>", "<cstdalign>", "<cstdbool>", "<ctgmath>", "<ciso646>"}},
    {"cxx-removed", "std::unique_ptr<T> p; std::uncaught_exceptions(); std::is_standard_layout<T>; std::unexpected(e);",
     {}},
};

// The names of the rules that the line hits, in report order.
std::vector<std::string> hits_of(const rule_run& rules, const rule_table& table, const std::string& line) {
  // The report gives messages and not bare rule names, so the way back is a map from each full
  // message to its rule's name. The key has to match the report's wording byte for byte: name,
  // comma, text, ". Fix: " and the fix, or "Unknown" where there is none. If that wording changes
  // in the report, it must change here too, or known hits come back as unknown lines.
  std::map<std::string, std::string> name_of_message;
  // Two sections may hold the same name with the same text and fix. They then share one key, which
  // does no harm, as both map to the same name.
  for (const rule_entry& entry : table)
    name_of_message[entry.name + "," + entry.text + ". Fix: " + entry.fix.value_or("Unknown")] = entry.name;
  // The sink is built on this string and the scan fills it, so it has to be declared before the
  // sink and is read only once the scan is over.
  std::string report;
  memory_sink sink(report);
  // The rows carry no line break, so one is added to make the source a single complete line. The
  // name "line.c" is the same for each pack, cxx-removed included.
  rules.scan(source::in_memory("line.c", line + "\n"), sink);
  // A vector and not a set, since both the order of the hits and their number are compared with
  // the row.
  std::vector<std::string> names;
  // The header has no step, because the body moves on by the length of each report line. An empty
  // report skips the loop and gives an empty list, which is just what the rows without names
  // expect.
  for (std::size_t at = 0; at < report.size();) {
    // The loop relies on CR LF after each report line, the last one too.
    const std::size_t end = report.find("\r\n", at);
    const std::string report_line = report.substr(at, end - at);
    // The 2 is the length of CR LF. Behind the last line this makes the position equal to the
    // report's size, which ends the loop.
    at = end + 2;
    std::size_t message = 0;
    // The message is what follows the third "~". In "a~b~c~gets(,T" the separators stand at 1, 3
    // and 5, so message goes 2, 4, 6 and the rest is "gets(,T". If no separator is left, find()
    // gives npos and adding 1 wraps to 0, so a line with only two is looked up whole and ends up
    // as unknown.
    for (int separators = 0; separators < 3; ++separators) message = report_line.find('~', message) + 1;
    // The lookup takes the whole rest of the line, so a message with anything added or cut does
    // not match.
    const auto known = name_of_message.find(report_line.substr(message));
    // A line whose message is not in the table is kept with a "?" in front and not dropped. It
    // then makes the comparison with the row fail, and the failure prints the full report line.
    names.push_back(known == name_of_message.end() ? "?" + report_line : known->second);
  }
  return names;
}

// Goes through the packs one at a time, scans each of a pack's rows with that pack's rules alone,
// and then checks that the rows between them show each of its entries.
TEST(RulePacks, EachBannedCallHitsAndItsSafeReplacementDoesNot) {
  // For each pack, the names that its rows expect. It is filled from the table of rows and not
  // from the hits, which is enough because the hits are compared with the same names.
  std::map<std::string, std::set<std::string>> shown;
  for (const std::string pack : pack_names) {
    // The file is loaded twice: here as rules that can scan, and below as a table whose entries
    // give the messages and names. Both have to come from the same path, or hits_of could not
    // recognise the messages.
    const rule_run rules = rule_run::load(pack_path(pack).c_str());
    // An ASSERT, unlike the checks further down: with no rules loaded, each row would fail for the
    // same reason. It ends the whole test, so the packs after a broken one are not run.
    ASSERT_TRUE(rules.loaded()) << pack;
    const rule_table table = table_of(pack);
    for (const pack_line& row : pack_lines) {
      // Since pack is a std::string, this compares characters. Two C strings would compare as
      // addresses, and equal names could then be taken for different ones.
      if (row.pack != pack) continue;
      // The lists must agree in order and in number. For "gets(line);  fgets(line, sizeof line,
      // stdin);" the row expects "gets(" once; if the rule also hit inside "fgets(", the result
      // would hold it twice and the check would fail. So a hit on a replacement shows up as a name
      // too many, and a missed call as one too few.
      EXPECT_EQ(hits_of(rules, table, row.line), row.names) << pack << ": " << row.line;
      // Repeated names fall together in the set. The check after this loop asks by name alone, so
      // one row serves entries of the same name in two sections. A pack without rows gets an empty
      // set there, and each of its entries is then reported.
      shown[pack].insert(row.names.begin(), row.names.end());
    }
    // So that a new entry comes with a line that shows it.
    for (const rule_entry& entry : table)
      EXPECT_TRUE(shown[pack].contains(entry.name)) << pack << ": no line shows " << entry.name;
  }
}

}  // namespace
}  // namespace velmir::test
