// OBJ models and their MTL material libraries: points, texture points, faces (polygons become
// fans of quads closed by a triangle), material libraries and selection, diffuse colour and
// diffuse texture map. Whatever cannot be used is skipped; a model that gives nothing to draw,
// or loses faces or its material library, is named on the console with the reason, and a file that cannot be
// read to its end (a line over a megabyte, a read error) is left out, with the line's number on the console.
// Damaged parts (vertices that are no numbers or lie far out, faces of fewer than three vertices) are
// left out with the faces that use them, and said with the line of the first.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "m_mesh3d.h"
#include "media_path.h"
#include "media_report.h"
#include "plat_files.h"
#include "utf_convert.h"

namespace {

// The file open for reading, or null when it is not a regular file that opens, with why in
// *problem (the path first, as the report takes it). Models come from outside: a device or pipe named as one must not
// block the reader. A file that is simply not there gives no problem: the search for missing
// files speaks of it, as it always did.
std::FILE* OpenModelFile(const std::string& path, std::string* problem)
{
    std::string why;
    std::FILE* file = PlatOpenForReading(path, &why);
    problem->clear();
    if (!file && !PlatNameIsAbsent(path))
        *problem = why.empty() ? "it cannot be opened" : why;
    return file;
}

// The lines of a model file one at a time, without their line ends (CR, LF or CR LF). A file
// of any size is read in little memory: a line longer than kMaxModelLine is refused, not held.
class ModelLines {
public:
    static constexpr size_t kMaxModelLine = size_t(1) << 20;

    ModelLines(std::FILE* file, const std::string& path, const char* kind)
        : fFile(file)
        , fPath(path)
        , fKind(kind)
    {
    }
    ~ModelLines() { std::fclose(fFile); }
    ModelLines(const ModelLines&) = delete;
    ModelLines& operator=(const ModelLines&) = delete;

    // False at the end of the file, and when it cannot be read further or holds a line too
    // long: the console is then told why, with the line's number.
    bool Next(std::string& line)
    {
        line.clear();
        bool any = false;
        for (;;) {
            if (fPos == fCount && !Fill())
                return any && !fFailed;
            if (fAfterCR) {
                // The LF of a CR LF pair ends no line of its own.
                fAfterCR = false;
                if (fBlock[fPos] == '\n') {
                    fPos++;
                    continue;
                }
            }
            const char* begin = fBlock + fPos;
            const char* end = fBlock + fCount;
            const char* stop = std::find_if(begin, end, [](char c) { return c == '\r' || c == '\n'; });
            any = true;
            if (line.size() + size_t(stop - begin) > kMaxModelLine) {
                Fail("is longer than " + std::to_string(kMaxModelLine) + " bytes");
                return false;
            }
            line.append(begin, stop);
            fPos = size_t(stop - fBlock);
            if (fPos < fCount) {
                fAfterCR = fBlock[fPos] == '\r';
                fPos++;
                fLine++;
                return true;
            }
        }
    }
    bool Failed() const { return fFailed; }

private:
    bool Fill()
    {
        fPos = 0;
        fCount = std::fread(fBlock, 1, sizeof fBlock, fFile);
        if (fCount == 0 && std::ferror(fFile))
            Fail("cannot be read");
        return fCount > 0;
    }
    void Fail(const std::string& why)
    {
        fFailed = true;
        ReportUnreadableFile(fKind, fPath, "its line " + std::to_string(fLine + 1) + " " + why);
    }

    std::FILE* fFile;
    std::string fPath;
    const char* fKind;
    char fBlock[65536];
    size_t fPos = 0;
    size_t fCount = 0;
    int64_t fLine = 0;
    bool fAfterCR = false;
    bool fFailed = false;
};

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string Trim(std::string_view text)
{
    size_t a = 0, b = text.size();
    while (a < b && IsSpace(text[a]))
        a++;
    while (b > a && IsSpace(text[b - 1]))
        b--;
    return std::string(text.substr(a, b - a));
}

// Everything after the first blank, trimmed.
std::string AfterKeyword(const std::string& line)
{
    const size_t blank = line.find(' ');
    return blank == std::string::npos ? std::string() : Trim(std::string_view(line).substr(blank + 1));
}

// "%ld" at the start of the text (white space first allowed), saturated to int32.
bool ReadIndex(const char* text, int32_t& out)
{
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text)
        return false;
    out = int32_t(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
    return true;
}

// OBJ counts from 1; the stored index is one less, kept in range for the faces' int32.
int32_t FromObj(int32_t index)
{
    return int32_t(std::max<int64_t>(int64_t(index) - 1, INT32_MIN));
}

float Finite(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

// A vertex farther out than this is damage, not a model: a scene is drawn a few thousand units
// across, and the squares and products of the projection must stay within the float range.
constexpr float kMaxVertexCoordinate = 1e9f;

bool UsableCoordinate(float v)
{
    return std::isfinite(v) && std::fabs(v) <= kMaxVertexCoordinate;
}

// The parts of a model left out as damaged, each said once with the first line that has it.
struct ModelDamage {
    size_t badVertices = 0;
    int64_t firstBadVertexLine = 0;
    size_t shortFaces = 0;
    int64_t firstShortFaceLine = 0;
    // The stored indices of the vertices left out: the faces that use them go too.
    std::set<int32_t> leftOut;

    void Say(const std::string& file, size_t facesLost) const
    {
        if (badVertices > 0)
            ReportPartlyReadFile("model", file,
                "its line " + std::to_string(firstBadVertexLine) + " holds a vertex that lacks one of its three numbers, is no "
                    + "number or lies beyond 1e9 either way" + More(badVertices) + ", so the " + std::to_string(facesLost)
                    + " faces that use such vertices are not drawn");
        if (shortFaces > 0)
            ReportPartlyReadFile("model", file,
                "its line " + std::to_string(firstShortFaceLine) + " holds a face of fewer than 3 vertices"
                    + More(shortFaces) + ", which is not drawn");
    }
    static std::string More(size_t count)
    {
        return count > 1 ? " (and " + std::to_string(count - 1) + " more like it)" : "";
    }
};

struct Corner {
    int32_t p;
    int32_t t;
};

void EmitFace(std::vector<std::unique_ptr<M_Face3D>>& faces, int32_t numP, const Corner* c, int32_t material)
{
    auto face = std::make_unique<M_Face3D>();
    face->numP = numP;
    face->p1 = FromObj(c[0].p);
    face->p2 = FromObj(c[1].p);
    face->p3 = FromObj(c[2].p);
    face->p4 = FromObj(c[3].p);
    face->t1 = FromObj(c[0].t);
    face->t2 = FromObj(c[1].t);
    face->t3 = FromObj(c[2].t);
    face->t4 = FromObj(c[3].t);
    face->matID = material;
    faces.push_back(std::move(face));
}

// A negative OBJ index counts back from the last point read so far (-1 is that point); it becomes
// the 1-based index it stands for, or 0 (no point) when it reaches before the first.
int32_t ResolveRelative(int32_t index, size_t readSoFar)
{
    if (index >= 0)
        return index;
    const int64_t absolute = int64_t(readSoFar) + int64_t(index) + 1;
    return absolute >= 1 && absolute <= INT32_MAX ? int32_t(absolute) : 0;
}

// False for a face line of one or two vertices, which draws nothing.
bool ReadFaceLine(const std::string& line, std::vector<std::unique_ptr<M_Face3D>>& faces, int32_t material,
    size_t points, size_t texturePoints)
{
    const std::string rest = Trim(std::string_view(line).substr(1));
    Corner corners[4];
    for (Corner& c : corners)
        c = { -1, -1 };
    const size_t before = faces.size();
    int32_t numP = 0;
    size_t pos = 0;
    while (pos < rest.size()) {
        size_t end = rest.find(' ', pos);
        if (end == std::string::npos)
            end = rest.size();
        const std::string token = rest.substr(pos, end - pos);
        pos = end;
        while (pos < rest.size() && IsSpace(rest[pos]))
            pos++;
        Corner corner { -1, -1 };
        if (!ReadIndex(token.c_str(), corner.p))
            break;
        const size_t slash = token.find('/');
        if (slash != std::string::npos) {
            if (ReadIndex(token.c_str() + slash + 1, corner.t))
                corner.t = ResolveRelative(corner.t, texturePoints);
            else
                corner.t = -1;
        }
        corner.p = ResolveRelative(corner.p, points);
        corners[numP++] = corner;
        if (numP == 4) {
            EmitFace(faces, 4, corners, material);
            corners[1] = corners[3];
            corners[2] = corners[3] = { -1, -1 };
            numP = 2;
        }
    }
    if (numP >= 3)
        EmitFace(faces, numP, corners, material);
    return numP >= 3 || faces.size() > before;
}

// What a model that read gave no faces holds, gathered line by line: said once per file, since
// an empty layer alone does not tell a wrong export from a wrong file.
struct ModelContents {
    bool wide = false;
    bool binary = false;
    bool pointsOrLines = false;

    void Note(const std::string& line)
    {
        // Zero bytes without the mark of UTF-16 are another kind of file (a picture, a sound)
        // under the model's name.
        if (!wide && line.find('\0') != std::string::npos)
            binary = true;
        const std::string trimmed = Trim(line);
        if (trimmed.size() > 2 && (trimmed[0] == 'p' || trimmed[0] == 'l') && IsSpace(trimmed[1]))
            pointsOrLines = true;
    }

    std::string WhyNothingDrawable(size_t points) const
    {
        if (wide)
            return "it is written in UTF-16; OBJ models are read as plain text";
        if (binary)
            return "it is not an OBJ model: it holds binary data, not text (another kind of file may have its name)";
        if (points == 0)
            return "it holds no vertices (\"v\" lines)";
        if (pointsOrLines)
            return "it holds only points and lines (\"p\" and \"l\" lines), and only faces (\"f\" lines) are drawn";
        return "it holds vertices but no faces (\"f\" lines) to draw";
    }
};

// The faces naming a point the model does not have (index 0, beyond its points, or counting back
// past its first): they cannot be drawn, and a model missing some of its faces looks like a
// wrong model unless the user is told.
size_t FacesWithoutTheirPoints(const std::vector<std::unique_ptr<M_Face3D>>& faces, size_t points)
{
    size_t count = 0;
    for (const auto& face : faces) {
        const int32_t corners[4] = { face->p1, face->p2, face->p3, face->p4 };
        for (int32_t i = 0; i < face->numP && i < 4; i++) {
            if (corners[i] < 0 || size_t(corners[i]) >= points) {
                count++;
                break;
            }
        }
    }
    return count;
}

// Takes out the faces that use a vertex left out; answers how many went.
size_t LeaveOutFacesUsing(std::vector<std::unique_ptr<M_Face3D>>& faces, const std::set<int32_t>& leftOut)
{
    if (leftOut.empty())
        return 0;
    const size_t before = faces.size();
    faces.erase(std::remove_if(faces.begin(), faces.end(),
                    [&leftOut](const std::unique_ptr<M_Face3D>& face) {
                        const int32_t corners[4] = { face->p1, face->p2, face->p3, face->p4 };
                        for (int32_t i = 0; i < face->numP && i < 4; i++)
                            if (leftOut.count(corners[i]))
                                return true;
                        return false;
                    }),
        faces.end());
    return before - faces.size();
}

} // namespace

void M_Mesh3D::ImportOBJ(const char* path)
{
    const std::string file = FindMediaFile(path, nullptr);
    std::string problem;
    std::FILE* opened = file.empty() ? nullptr : OpenModelFile(file, &problem);
    if (!opened) {
        if (!problem.empty())
            ReportUnreadableFile("model", file, problem);
        return;
    }
    ModelContents contents;
    {
        unsigned char head[512];
        const size_t got = std::fread(head, 1, sizeof head, opened);
        std::rewind(opened);
        contents.wide = LooksLikeUtf16(head, got);
    }
    ModelLines lines(opened, file, "model");
    Empty();
    int32_t material = -1;
    // A library named on many lines is read once; its textures' folder is read once.
    std::set<std::string> libraries;
    MediaFolderCache folders;
    std::string line;
    ModelDamage damage;
    int64_t lineNumber = 0;
    while (lines.Next(line)) {
        lineNumber++;
        contents.Note(line);
        std::replace(line.begin(), line.end(), '\t', ' ');
        line = Trim(line);
        if (line.empty())
            continue;
        // A keyword alone ("f", "v") is a line that lost its values: said as such below.
        const std::string keyword = line.substr(0, line.find(' '));
        if (keyword == "v") {
            float x, y, z;
            // Kept in its place, so that the later vertices keep their numbers; one short of
            // its three coordinates is as damaged as one of no number.
            if (std::sscanf(line.c_str(), "%*c %f %f %f", &x, &y, &z) != 3 || !UsableCoordinate(x)
                || !UsableCoordinate(y) || !UsableCoordinate(z)) {
                if (damage.badVertices++ == 0)
                    damage.firstBadVertexLine = lineNumber;
                damage.leftOut.insert(int32_t(fPoints.size()));
                x = y = z = 0;
            }
            fPoints.push_back({ x, y, z });
        } else if (keyword == "vt") {
            float u, v;
            if (std::sscanf(line.c_str(), "%*s %f %f", &u, &v) == 2)
                fTexturePoints.push_back({ Finite(u), Finite(1 - v) });
        } else if (keyword == "f") {
            if (!ReadFaceLine(line, fFaces, material, fPoints.size(), fTexturePoints.size())
                && damage.shortFaces++ == 0)
                damage.firstShortFaceLine = lineNumber;
        } else if (keyword == "mtllib") {
            const std::string name = AfterKeyword(line);
            const std::string library = folders.FindBeside(name.c_str(), file.c_str());
            if (!library.empty() && libraries.insert(library).second) {
                if (PlatNameIsAbsent(library))
                    ReportPartlyReadFile("model", file,
                        "its material library " + name + " is missing, so its faces are drawn in white");
                ImportMTL(library.c_str(), folders);
            }
        } else if (keyword == "usemtl") {
            const std::string name = AfterKeyword(line);
            for (size_t i = 0; i < fMaterials.size(); i++) {
                if (name == fMaterials[i]->fName.CString()) {
                    material = int32_t(i);
                    break;
                }
            }
        }
    }
    // A model that cannot be read to its end is left out whole.
    if (lines.Failed()) {
        Empty();
        return;
    }
    damage.Say(file, LeaveOutFacesUsing(fFaces, damage.leftOut));
    if (fFaces.empty())
        ReportUnreadableFile("model", file, contents.WhyNothingDrawable(fPoints.size()));
    else if (const size_t lost = FacesWithoutTheirPoints(fFaces, fPoints.size()))
        ReportPartlyReadFile("model", file,
            std::to_string(lost) + " of its " + std::to_string(fFaces.size())
                + " faces name vertices it does not have (0, or beyond its " + std::to_string(fPoints.size())
                + "), and are not drawn");
}

void M_Mesh3D::ImportMTL(const char* path)
{
    MediaFolderCache folders;
    ImportMTL(path, folders);
}

void M_Mesh3D::ImportMTL(const char* path, MediaFolderCache& folders)
{
    std::string problem;
    std::FILE* opened = path && *path ? OpenModelFile(path, &problem) : nullptr;
    if (!opened) {
        if (!problem.empty())
            ReportUnreadableFile("material library", path, problem);
        return;
    }
    ModelLines lines(opened, path, "material library");
    const size_t before = fMaterials.size();
    M_Material3D* current = nullptr;
    std::string raw;
    bool binary = false;
    while (lines.Next(raw)) {
        binary = binary || raw.find('\0') != std::string::npos;
        if (raw.size() < 2)
            continue;
        const std::string line = Trim(raw);
        const size_t blank = line.find(' ');
        if (blank == std::string::npos)
            continue;
        const std::string keyword = line.substr(0, blank);
        if (keyword == "newmtl") {
            fMaterials.push_back(std::make_unique<M_Material3D>());
            current = fMaterials.back().get();
            current->fName = AfterKeyword(line).c_str();
        } else if (keyword == "Kd" && current) {
            float rgb[3];
            if (std::sscanf(line.c_str(), "%*s %f %f %f", &rgb[0], &rgb[1], &rgb[2]) == 3) {
                uint8_t bytes[3];
                for (int32_t i = 0; i < 3; i++) {
                    const float v = std::isfinite(rgb[i]) ? std::clamp(rgb[i], 0.0f, 1.0f) : 0.0f;
                    bytes[i] = uint8_t(std::lround(v * 255));
                }
                current->color = { bytes[0], bytes[1], bytes[2], 255 };
            }
        } else if (keyword == "map_Kd" && current) {
            const std::string name = AfterKeyword(line);
            current->fTexturePath = folders.FindBeside(name.c_str(), path).c_str();
        }
    }
    // A library that cannot be read to its end adds no material.
    if (lines.Failed())
        fMaterials.resize(before);
    else if (fMaterials.size() == before)
        ReportUnreadableFile("material library", path,
            binary ? "it is not a material library: it holds binary data, not text"
                   : "it names no materials (\"newmtl\" lines)");
}
