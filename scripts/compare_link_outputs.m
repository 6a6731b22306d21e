function compare_link_outputs(before_file, after_file, mode)
% COMPARE_LINK_OUTPUTS  Compares two files written by dump_link_outputs:
% prints, per link and output, the largest relative difference, whether the
% two are bit-identical, and whether it is within the bound a user would
% notice (none for the raw fit coefficients, whose normal equations are
% badly conditioned: their values along the span, 'fitted_values', are what
% Varnoth and Varnex use). Raises an error if any output exceeds its bound,
% or, with MODE 'bits', if any output is not bit-identical.
  a = load(before_file);
  b = load(after_file);
  bits_only = nargin > 2 && strcmp(mode, 'bits');
  names = {'SPPs_z', 'SPPs_z_converged', 'fitting_coeffi', 'fitted_values', 'raman_ase', 'amplifier_ase', 'sci', ...
           'xci', 'xci_per_span', 'sci_egn', 'sci_egn_link', 'xci_egn', 'xci_egn_per_span'};
  bounds = [1e-13, 1e-13, Inf, 1e-9, 1e-9, 1e-9, 1e-9, 1e-9, 1e-9, 1e-9, 1e-9, 1e-9, 1e-9];
  if bits_only, bounds(:) = 0; end
  failed = {};
  for k = 1:numel(a.out)
    for n = 1:numel(names)
      if strcmp(names{n}, 'fitted_values')
        x = fitted_values(a.out{k});
        y = fitted_values(b.out{k});
      else
        x = a.out{k}.(names{n});
        y = b.out{k}.(names{n});
      end
      if iscell(x), x = cell2mat(cellfun(@(c) c(:), x(:), 'UniformOutput', false)); end
      if iscell(y), y = cell2mat(cellfun(@(c) c(:), y(:), 'UniformOutput', false)); end
      same = isequaln(x, y);
      d = abs(x(:) - y(:)) ./ abs(x(:));
      d(x(:) == y(:)) = 0;
      worst = max([0; d]);
      verdict = '';
      if same
        verdict = '  (bit-identical)';
      elseif bits_only
        verdict = '  NOT BIT-IDENTICAL';
        failed{end + 1} = sprintf('link %d %s', k, names{n});
      elseif isfinite(bounds(n))
        if worst <= bounds(n)
          verdict = sprintf('  (within %g)', bounds(n));
        else
          verdict = sprintf('  EXCEEDS %g', bounds(n));
          failed{end + 1} = sprintf('link %d %s', k, names{n});
        end
      end
      printf('link %d %-15s max rel diff %.3g%s\n', k, names{n}, worst, verdict);
    end
  end
  if ~isempty(failed)
    if bits_only
      error('compare_link_outputs:bits', 'Outputs not bit-identical: %s', strjoin(failed, ', '));
    end
    error('compare_link_outputs:bound', 'Outputs beyond their bounds: %s', strjoin(failed, ', '));
  end
end

function v = fitted_values(o)
% Every signal's fitted profile polynomial evaluated at every sample of its
% span (z from the last column of SPPs_z), as the interference modules read it.
  [S, Ns, ~] = size(o.fitting_coeffi);
  v = [];
  for s = 1:S
    z = o.SPPs_z{s}(:, end);
    for ch = 1:Ns
      c = squeeze(o.fitting_coeffi(s, ch, :));
      v = [v; polyval(flipud(c(:)), z)];
    end
  end
end
