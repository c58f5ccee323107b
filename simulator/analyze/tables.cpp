/*
 * Turns the results of the three assays into CSV tables, JSON summaries and the text lines made
 * from that JSON. The CSV writers join one line per item and leave missing values empty; the JSON
 * writers start from the run's facts, add the assay's figures and write missing ones as null.
 * Means and shares pass through the same six-digit formatting on both paths. Growth and compete
 * summaries are computed here from the replicates, while the mutant writers take finished figures
 * that must run parallel to their rows.
 */
#include "simulator/analyze/tables.h"

#include <cstdio>

#include "simulator/analyze/genometext.h"
#include "simulator/core/genetics.h"

namespace tavo::analyze {

using Json = nlohmann::ordered_json;

// The longest result, such as -1.23457e-308, has 13 characters, so 32 hold any double. 0.50 gives
// 0.5, and 1234567 gives 1.23457e+06.
std::string numberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

namespace {

template <typename T>
std::string optionalText(const std::optional<T>& value) {
  if (!value) return "";
  // Whole numbers skip the rounding: a cycle of 1234567 keeps all its digits.
  if constexpr (std::is_floating_point_v<T>) {
    return numberText(*value);
  } else {
    return std::to_string(*value);
  }
}

// JSON numbers round to the same six digits as the tables, so both say the same.
Json rounded(double value) { return std::stod(numberText(value)); }
template <typename T>
Json optionalJson(const std::optional<T>& value) {
  // Null is the JSON counterpart of the empty field optionalText gives.
  if (!value) return nullptr;
  if constexpr (std::is_floating_point_v<T>) {
    return rounded(*value);
  } else {
    return *value;
  }
}

const char* fixedText(Fixed fixed) {
  switch (fixed) {
    case Fixed::a: return "A";
    case Fixed::b: return "B";
    case Fixed::neither: break;
  }
  return "";
}

// Sets all three keys whatever is there, so a reader finds the same names each time. A single
// value of 0.2 gives 0.2 with _low and _high null, since the interval needs two values.
void addMean(Json& json, const std::string& name, const std::optional<Mean>& mean) {
  json[name] = mean ? rounded(mean->mean) : Json(nullptr);
  const bool interval = mean && mean->interval;
  json[name + "_low"] = interval ? rounded(mean->interval->low) : Json(nullptr);
  json[name + "_high"] = interval ? rounded(mean->interval->high) : Json(nullptr);
}

// A share's interval is not optional as a mean's is, so the three keys are filled together or null
// together.
void addShare(Json& json, const std::string& name, const std::optional<Proportion>& share) {
  json[name] = share ? rounded(share->share) : Json(nullptr);
  json[name + "_low"] = share ? rounded(share->interval.low) : Json(nullptr);
  json[name + "_high"] = share ? rounded(share->interval.high) : Json(nullptr);
}

// ordered_json keeps keys in the order they were first set, so moving an assignment here or in the
// callers changes the bytes written.
Json facts(const RunFacts& run, const char* assay) {
  Json json;
  json["assay"] = assay;
  json["seed"] = run.seed;
  json["shard"] = run.shard;
  json["cycles"] = run.cycles;
  json["replicates"] = run.replicates;
  json["mutation"] = run.mutation;
  // A classic run's summary stays as it always was.
  if (!run.size.isClassic())
    json["size"] = std::to_string(run.size.rows) + "x" + std::to_string(run.size.columns);
  return json;
}

}  // namespace

// With first at 4 the rows are numbered 4, 5, 6, so a later shard's table carries on the
// numbering. Only position ties a field to its column: header and row must change together.
std::string growthCsv(const std::vector<GrowthReplicate>& replicates, std::size_t first) {
  std::string csv = "replicate,seed,lives,died,peak,cells,tenth,half,log_growth\n";
  for (std::size_t k = 0; k < replicates.size(); ++k) {
    const GrowthReplicate& each = replicates[k];
    csv += std::to_string(first + k) + "," + std::to_string(each.seed) + "," +
           (each.lives ? "1" : "0") + "," + optionalText(each.diedAt) + "," +
           std::to_string(each.peak) + "," + std::to_string(each.cells) + "," +
           optionalText(each.tenthAt) + "," + optionalText(each.halfAt) + "," +
           optionalText(each.logGrowth) + "\n";
  }
  return csv;
}

std::string competeCsv(const std::vector<CompeteReplicate>& replicates, std::size_t first) {
  std::string csv = "replicate,seed,a0,b0,a_w,b_w,s,censored,share,fixed,fixed_cycle\n";
  for (std::size_t k = 0; k < replicates.size(); ++k) {
    const CompeteReplicate& each = replicates[k];
    // The two window counts are blank for a censored replicate, which keeps them apart from a real
    // count of 0.
    csv += std::to_string(first + k) + "," + std::to_string(each.seed) + "," +
           std::to_string(each.a0) + "," + std::to_string(each.b0) + "," +
           (each.censored ? "" : std::to_string(each.aWindow)) + "," +
           (each.censored ? "" : std::to_string(each.bWindow)) + "," + optionalText(each.s) + "," +
           (each.censored ? "1" : "0") + "," + optionalText(each.share) + "," +
           fixedText(each.fixed) + "," + optionalText(each.fixedAt) + "\n";
  }
  return csv;
}

std::string mutantsCsv(const std::vector<ScanRow>& rows, const std::vector<CompeteSummary>& figures,
                       bool pairs) {
  // The same flag adds the second gene's columns here and its fields in each row; one without the
  // other would shift every later column.
  std::string csv = pairs ? "gene,value,gene2,value2," : "gene,value,";
  csv += "genome,reachable,s,s_low,s_high,share,p_fix,censored,survival\n";
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const ScanRow& row = rows[k];
    // Rows and figures are matched by index alone, so figures must be at least as long as rows and
    // in the same order.
    const CompeteSummary& figure = figures[k];
    // s can be there without an interval, when a single value gave the mean; its two bounds are
    // then blank.
    const bool interval = figure.s && figure.s->interval;
    csv += std::to_string(row.gene) + "," + std::to_string(row.value) + ",";
    if (pairs) csv += std::to_string(row.gene2) + "," + std::to_string(row.value2) + ",";
    csv += hexOfGenes(row.genome) + "," + row.reachable + "," +
           (figure.s ? numberText(figure.s->mean) : "") + "," +
           (interval ? numberText(figure.s->interval->low) : "") + "," +
           (interval ? numberText(figure.s->interval->high) : "") + "," +
           (figure.share ? numberText(figure.share->mean) : "") + "," +
           (figure.pFix ? numberText(figure.pFix->share) : "") + "," +
           std::to_string(figure.censored) + "," +
           (figure.survival ? numberText(figure.survival->share) : "") + "\n";
  }
  return csv;
}

Json growthJson(const RunFacts& run, const GrowthSetup& setup,
                const std::vector<GrowthReplicate>& replicates) {
  const GrowthSummary summary = summariseGrowth(replicates);
  Json json = facts(run, "growth");
  json["genome"] = hexOfGenes(setup.genome);
  json["corrected_at_birth"] = changedAtBirth(setup.genome);
  json["founders"] = setup.founders;
  addShare(json, "survival", summary.survival);
  json["median_tenth"] = optionalJson(summary.medianTenth);
  json["median_half"] = optionalJson(summary.medianHalf);
  addMean(json, "log_growth", summary.logGrowth);
  json["log_growth_replicates"] = summary.logGrowthReplicates;
  // Without sampling both keys are left out, not set to null or an empty array. Entry k of the
  // series belongs to replicate k.
  if (setup.every != 0) {
    json["every"] = setup.every;
    Json series = Json::array();
    for (const GrowthReplicate& each : replicates) series.push_back(each.series);
    json["series"] = series;
  }
  return json;
}

Json competeJson(const RunFacts& run, const CompeteSetup& setup,
                 const std::vector<CompeteReplicate>& replicates) {
  const CompeteSummary summary = summariseCompetition(replicates);
  Json json = facts(run, "compete");
  json["a"] = hexOfGenes(setup.a);
  json["b"] = hexOfGenes(setup.b);
  json["a_corrected_at_birth"] = changedAtBirth(setup.a);
  json["b_corrected_at_birth"] = changedAtBirth(setup.b);
  json["density"] = setup.density;
  json["window"] = setup.window;
  addMean(json, "s", summary.s);
  json["censored"] = summary.censored;
  addMean(json, "share", summary.share);
  addShare(json, "p_fix", summary.pFix);
  json["unresolved"] = summary.unresolved;
  if (setup.every != 0) {
    json["every"] = setup.every;
    Json series = Json::array();
    for (const CompeteReplicate& each : replicates) {
      Json pairs = Json::array();
      // The braces make a two-number array, so one replicate's series reads [[a, b], [a, b]] in
      // sample order.
      for (const auto& [a, b] : each.series) pairs.push_back({a, b});
      series.push_back(pairs);
    }
    json["series"] = series;
  }
  return json;
}

Json mutantsJson(const RunFacts& run, const GeneRecord& genome, const std::vector<ScanRow>& rows,
                 const std::vector<CompeteSummary>& figures) {
  Json json = facts(run, "mutants");
  json["genome"] = hexOfGenes(genome);
  json["corrected_at_birth"] = changedAtBirth(genome);
  // Counts the control row too, which the four tallies leave out: 20 rows with one control give
  // tallies that add up to 19.
  json["rows"] = rows.size();
  std::size_t beneficial = 0;
  std::size_t deleterious = 0;
  std::size_t neutral = 0;
  std::size_t unmeasured = 0;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const CompeteSummary& figure = figures[k];
    // Gene 0 marks the control. Its figures go into an object of their own; were there several
    // such rows, the last would stand.
    if (rows[k].gene == 0) {
      Json control;
      addMean(control, "s", figure.s);
      control["censored"] = figure.censored;
      addMean(control, "share", figure.share);
      addShare(control, "p_fix", figure.pFix);
      json["control"] = control;
      continue;
    }
    // Without an interval the sign of s cannot be judged. Otherwise 0.01 to 0.05 is beneficial,
    // -0.05 to -0.01 deleterious and -0.02 to 0.03 neutral; a bound of exactly 0 is neutral as
    // well, because both tests are strict.
    if (!figure.s || !figure.s->interval) {
      unmeasured += 1;
    } else if (figure.s->interval->low > 0) {
      beneficial += 1;
    } else if (figure.s->interval->high < 0) {
      deleterious += 1;
    } else {
      neutral += 1;
    }
  }
  json["beneficial"] = beneficial;
  json["neutral"] = neutral;
  json["deleterious"] = deleterious;
  json["unmeasured"] = unmeasured;
  return json;
}

std::string summaryText(const Json& summary) {
  std::string text;
  std::size_t onLine = 0;
  for (const auto& [name, value] : summary.items()) {
    // Series are left out of the text, and the control object gets lines of its own at the end.
    if (value.is_array() || value.is_object()) continue;
    // dump would put quotes round a string; a missing figure prints as null.
    const std::string shown = value.is_string() ? value.get<std::string>() : value.dump();
    if (onLine != 0) text += ' ';
    text += name;
    text += '=';
    text += shown;
    // Going back to 0 also keeps the next line from starting with a space. 14 figures give lines
    // of 6, 6 and 2.
    if (++onLine == 6) {
      text += "\n";
      onLine = 0;
    }
  }
  if (onLine != 0) text += "\n";
  // The control holds no control itself, so the recursion ends after one level. Its ten figures
  // take two lines, and only the first has the prefix.
  if (summary.contains("control")) text += "control: " + summaryText(summary["control"]);
  return text;
}

}  // namespace tavo::analyze
