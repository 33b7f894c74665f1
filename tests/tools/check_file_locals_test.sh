#!/usr/bin/env bash
# The file-local name check on a copy of the tree: the tree as it is passes;
# a pair of files planted in one library with a name both keep to
# themselves is refused, naming both files; what only looks alike passes.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r "$repo"/platform "$repo"/source "$repo"/objmodel "$repo"/jobmanager "$repo"/tests "$repo"/tools "$copy"/

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

check() { "$copy"/tools/check-file-locals 2>&1; }

if out=$(check); then echo "ok: the tree passes"; else fail "the tree itself: $out"; fi

# plant <expect: refused|passes> <what> <first file> <its text> <second file> <its text> [names refused]
plant() {
  local expect=$1 what=$2 one=$3 two=$5 names=${7:-planted} out rc=0 name missing=""
  mkdir -p "$copy/$(dirname "$one")" "$copy/$(dirname "$two")"
  printf '%s\n' "// planted" "$4" >"$copy/$one"
  printf '%s\n' "// planted" "$6" >"$copy/$two"
  out=$(check) || rc=$?
  rm -f "$copy/$one" "$copy/$two"
  case $expect in
    refused)
      for name in $names; do
        grep -F "$one:" <<<"$out" | grep -F "$two:" | grep -F "'$name'" | grep -q "no two files of a" ||
          missing="$missing $name"
      done
      if [ $rc -eq 1 ] && [ -z "$missing" ]; then
        echo "ok: refused: $what"
      else
        fail "not refused: $what (exit $rc, not named:$missing): $out"
      fi ;;
    passes)
      if [ $rc -eq 0 ]; then echo "ok: passes: $what"; else fail "refused: $what: $out"; fi ;;
  esac
}

helper=$'namespace {\nint planted(int v) { return v; }\n}'
plant refused 'one helper in two files of the facades, the same parameter type' \
      jobmanager/planted/PlantedOne.cpp "$helper" jobmanager/planted/PlantedTwo.cpp "$helper"
# The pair a batch compiles silently, a call of one file binding to the other's.
plant refused 'one helper in two files of the facades, another parameter type' \
      jobmanager/planted/PlantedOne.cpp "$helper" \
      jobmanager/planted/PlantedTwo.cpp $'namespace {\nlong planted(const std::string& text) { return text.size(); }\n}'
plant refused 'a static helper and one of an anonymous namespace, in another namespace' \
      platform/db/PlantedOne.cpp $'namespace kmdb {\nstatic int planted(int v)\n{\n    return v;\n}\n}' \
      platform/db/tsql/PlantedTwo.cpp $'namespace kmdb {\nnamespace {\ntemplate <class T>\nT planted(T v) { return v; }\n}\n}' kmdb::planted
plant refused 'a constant at namespace scope and one in an anonymous namespace' \
      objmodel/PlantedOne.cpp 'constexpr const char* kPlanted = "one";' \
      objmodel/sub/PlantedTwo.cpp $'namespace {\nconst std::string kPlanted = "two";\n}' kPlanted
plant refused 'a static variable among others and a constant pointer' \
      source/PlantedOne.cpp 'static int first = 1, planted = 2;' \
      source/schema/PlantedTwo.cpp 'const char* const planted = "two";'
plant refused 'classes, aliases to other types and enumerators of one name' \
      objmodel/PlantedOne.cpp $'namespace {\nstruct Planted {\n    int v;\n};\nenum Kind { kOther, kPlanted = 2 };\nusing Rows = std::vector<int>;\n}' \
      objmodel/PlantedTwo.cpp $'namespace {\nclass Planted;\nclass Planted final : public Base {\n};\nconstexpr int kPlanted = 3;\nusing Rows = std::vector<long>;\n}' \
      'Planted kPlanted Rows'
plant refused 'two files of the failure-reason module' \
      jobmanager/dependencies/jmfailurereasonutils/PlantedOne.cpp "$helper" \
      jobmanager/dependencies/jmfailurereasonutils/PlantedTwo.cpp "$helper"
plant refused 'two files of one test program' \
      tests/planted/planted_one_test.cpp $'namespace {\nconstexpr int kJob = 5;\n}\nTEST(PlantedOne, Runs) { EXPECT_EQ(5, kJob); }' \
      tests/planted/sub/planted_two_test.cpp $'constexpr long long kJob = 6;\nTEST(PlantedTwo, Runs) { EXPECT_EQ(6, kJob); }' kJob

# A name is found from every namespace within its own: a call in kmdb
# binds to the kmdb helper of another file, not to the global one beside it.
plant refused 'a helper in kmdb and one at global scope called from kmdb' \
      platform/db/PlantedOne.cpp $'namespace kmdb {\nnamespace {\nint planted(int v) { return v; }\n}\n}' \
      platform/db/PlantedTwo.cpp $'namespace {\nlong planted(long v) { return v; }\n}\nnamespace kmdb {\nlong twice(long v) { return planted(v) * 2; }\n}' \
      'kmdb::planted planted'
plant refused 'a static helper at global scope and one two namespaces in' \
      platform/db/PlantedOne.cpp $'static int planted(long v)\n{\n    return v;\n}' \
      platform/db/tsql/PlantedTwo.cpp $'namespace kmdb::tsql {\nnamespace {\nint planted(int v) { return v; }\n}\n}' \
      'planted kmdb::tsql::planted'
plant refused 'a constant and an alias in kmdb and in a namespace within it' \
      source/PlantedOne.cpp $'namespace kmdb {\nnamespace {\nconstexpr int kPlanted = 1;\nusing Rows = std::vector<int>;\n}\n}' \
      source/PlantedTwo.cpp $'namespace kmdb {\nnamespace schema {\nnamespace {\nconstexpr int kPlanted = 2;\nusing Rows = std::vector<long>;\n}\n}\n}' \
      'kmdb::kPlanted kmdb::schema::kPlanted kmdb::Rows kmdb::schema::Rows'
plant refused 'a global constant of one test file and one in a namespace of another' \
      tests/planted/planted_one_test.cpp $'namespace {\nconstexpr int kJob = 5;\n}\nTEST(PlantedOne, Runs) { EXPECT_EQ(5, kJob); }' \
      tests/planted/planted_two_test.cpp $'namespace planted_two {\nnamespace {\nconstexpr int kJob = 6;\n}\nTEST(PlantedTwo, Runs) { EXPECT_EQ(6, kJob); }\n}' \
      'kJob planted_two::kJob'
# A qualified type is no member definition: the name after it is the file's.
plant refused 'constants of qualified types beside definitions of members' \
      objmodel/PlantedOne.cpp $'const int A::kLimit = 5;\nstatic const Foo::Bar planted = Foo::Bar();\nconst int kLimit = 5;' \
      objmodel/PlantedTwo.cpp $'const int B::kLimit = 7;\nconst Foo::Bar* const planted = nullptr;\nnamespace {\nconst int kLimit = 7;\n}' \
      'planted kLimit'

# What only looks alike passes.
plant passes 'one helper in two libraries' \
      platform/PlantedOne.cpp "$helper" objmodel/PlantedTwo.cpp "$helper"
plant passes 'the failure-reason module and the rest of the facades, built apart' \
      jobmanager/dependencies/jmfailurereasonutils/PlantedOne.cpp "$helper" jobmanager/planted/PlantedTwo.cpp "$helper"
plant passes 'a second process and the test program beside it' \
      tests/planted/child/planted_child.cpp "$helper" tests/planted/planted_test.cpp "$helper"
plant passes 'names in functions, in classes, out-of-class members and overrides' \
      jobmanager/planted/PlantedOne.cpp $'int One::planted(int v) const\n{\n    static int kPlanted = v;\n    return kPlanted;\n}\nnamespace {\nstruct One : Base {\n    static constexpr int kPlanted = 1;\n    int planted(int) override { return 0; }\n};\n}' \
      jobmanager/planted/PlantedTwo.cpp $'Two::Two() : m_v{1}, m_w(2) {}\nvoid Two::planted(long v)\n{\n    const int kPlanted = 2;\n    auto planted = [] { return 1; };\n}\nnamespace {\nclass Two {\n    enum { kPlanted };\n    void planted();\n};\n}'
plant passes 'names in comments, strings and raw strings' \
      platform/PlantedOne.cpp $'// static int planted(int v);\n/* namespace { int planted(int); } */\nconst char* text = "static int planted(int v);";' \
      platform/PlantedTwo.cpp $'static const std::string& sql()\n{\n    static const std::string s = R"SQL(static int planted(int v); namespace { int planted(int); })SQL";\n    return s;\n}'
plant passes 'names in namespaces named after their test files' \
      tests/planted/planted_one_test.cpp $'namespace planted_one_test {\nconstexpr int kJob = 5;\nint planted(int v) { return v; }\n}' \
      tests/planted/planted_two_test.cpp $'namespace planted_two_test {\nnamespace {\nconstexpr int kJob = 6;\nint planted(long v) { return v; }\n}\n}'
# Static members defined out of class are the classes' own names.
plant passes 'static members of classes of their own, defined out of class' \
      platform/db/PlantedOne.cpp $'namespace kmdb {\nconst int A::kLimit = 5;\nconstexpr char X::kName[];\ntemplate <class T>\nconst int H<T>::value = sizeof(T);\n}' \
      platform/db/PlantedTwo.cpp $'namespace kmdb {\nconst int B::kLimit = 7, B::kFloor = 1;\nconstexpr char Y::kName[];\ntemplate <class T, int N>\nconst int G<T, N>::value = N;\n}\nconst std::string kmdb::C::kLimit = "none";'
# Sibling namespaces do not see each other, whatever their names share.
plant passes 'names in sibling namespaces, one name the start of the other' \
      platform/db/PlantedOne.cpp $'namespace kmdb::one {\nnamespace {\nint planted(int v) { return v; }\n}\n}\nnamespace km {\nnamespace {\nconstexpr int kPlanted = 1;\n}\n}' \
      platform/db/PlantedTwo.cpp $'namespace kmdb {\nnamespace two {\nnamespace {\nint planted(long v) { return v; }\n}\n}\nnamespace {\nconstexpr int kPlanted = 2;\n}\n}'
plant passes 'one alias to one type, at global scope and in kmdb' \
      platform/PlantedOne.cpp $'namespace {\nusing Rows = std::vector<int>;\n}' \
      platform/PlantedTwo.cpp $'namespace kmdb {\nnamespace {\nusing Rows = std::vector<int>;\n}\n}'
# A pointer to const is not const itself: the library's name (two are the
# linker's to refuse); so is an inline variable.
plant passes 'one alias to one type, overloads in one file, variables with linkage' \
      source/PlantedOne.cpp $'namespace {\nusing Rows = std::vector<int>;\nint planted(int v) { return v; }\nint planted(long v) { return v; }\n}\nconst char* kPointed = "one";\ninline constexpr int kInline = 1;' \
      source/PlantedTwo.cpp $'namespace {\nusing Rows = std::vector<int>;\n}\nconst char* kPointed = "two";\ninline constexpr int kInline = 1;\nextern const int kDeclared;'
plant passes 'operators, macros and a function-like macro without a semicolon' \
      objmodel/PlantedOne.cpp $'namespace {\nbool operator==(const A& a, const A& b) { return a.v == b.v; }\n}\nDB_MODES(PlantedOne)\nINSTANTIATE_TEST_SUITE_P(Modes, PlantedOne, ::testing::Values(1, 0));' \
      objmodel/PlantedTwo.cpp $'namespace {\nbool operator==(const B& a, const B& b) { return a.v == b.v; }\n}\nDB_MODES(PlantedTwo)\nINSTANTIATE_TEST_SUITE_P(Modes, PlantedTwo, ::testing::Values(1, 0));'

[ $failures -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
